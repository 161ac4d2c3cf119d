#pragma once

// What the screen benchmarks share: the stage headless at the design size with the screens'
// values set, and a list scrolled from its top to its bottom frame by frame against the same
// frames' SDL calls replayed straight to SDL.

#include "support/Interleave.h"
#include "support/SdlReplay.h"

#include "app/AppGlobals.h"
#include "platform/stage/Director.h"
#include "platform/stage/Scene.h"
#include "platform/stage/TableView.h"
#include "platform/stage/backends/HeadlessBackend.h"
#include "scenes/SceneGlobals.h"
#include "scenes/SceneRouter.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace qh::bench {

// A fresh director on the headless backend, 640 x 960, the font heights measured and the router
// installed, as the start-up screen leaves them.
inline HeadlessBackend* startHeadlessScreens()
{
    auto& director = Director::instance();
    director.reset();
    director.setDesignResolution(Size(640, 960));
    auto backend = std::make_unique<HeadlessBackend>();
    HeadlessBackend* headless = backend.get();
    director.setBackend(std::move(backend));
    WIN_CENTER_X = 320;
    WIN_CENTER_Y = 480;
    measureFontHeights();
    SceneRouter::install();
    return headless;
}

// The whole list from its top to its bottom over frames frames, each frame stepped by step; the
// same frames replayed as SDL calls are the baseline (a warm pass first: every glyph rasterised,
// every image loaded). Returns the draw calls per frame.
inline double scrollAgainstReplay(benchmark::State& state, TableView& table, HeadlessBackend& headless, int frames,
    const std::function<void()>& step)
{
    const float top = table.minContainerOffset().y;
    auto scroll = [&](int frame) {
        table.setContentOffset(Vec2(0, top - top * float(frame) / float(frames - 1)));
        step();
    };
    for (int f = 0; f < frames; ++f)
        scroll(f);
    std::vector<std::vector<Command>> recorded(static_cast<size_t>(frames));
    size_t calls = 0;
    for (int f = 0; f < frames; ++f) {
        scroll(f);
        recorded[size_t(f)] = recordFrame(headless.sdlRenderer(), Director::instance().viewport(), *Director::instance().runningScene());
        calls += drawCallsIn(recorded[size_t(f)]);
    }
    SDL_Renderer* sdl = headless.sdlRenderer();
    interleave(
        state,
        [&] {
            return seconds([&] {
                for (const auto& frame : recorded)
                    replay(sdl, frame);
            });
        },
        [&] {
            return seconds([&] {
                for (int f = 0; f < frames; ++f)
                    scroll(f);
            });
        });
    return double(calls) / frames;
}

} // namespace qh::bench
