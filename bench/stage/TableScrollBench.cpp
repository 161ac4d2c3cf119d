// A table of 20 visible cells (5 labels and 3 sprites each) scrolled for 300 frames in the
// headless renderer, against a baseline that issues the very same SDL draw calls directly
// (recorded from one stage run, then replayed). The stage run must stay within 1.5x of the
// baseline, and once warm it must neither lay out text nor rasterise glyphs.

#include "support/SdlReplay.h"

#include "platform/stage/ColorLayer.h"
#include "platform/stage/Director.h"
#include "platform/stage/GlyphAtlas.h"
#include "platform/stage/Label.h"
#include "platform/stage/Scene.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/TableView.h"
#include "platform/stage/backends/HeadlessBackend.h"
#include "platform/text/TextLayout.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace qh;
using namespace qh::bench;

namespace {
constexpr int kFrames = 300;
// Sixty rows of 48 points make 2880 points, three views tall, so the list can travel 2880 - 960 =
// 1920 points.
constexpr int kRows = 60;
constexpr float kRowHeight = 48; // 20 rows in the 960-point view
constexpr float kStep = 12; // points per frame

// Folds the distance travelled into a triangle wave between minOffset and 0. With minOffset at
// -1920, frame 0 gives -1920, frame 160 gives 0, and frame 240 has travelled 2880, which folds to
// 960 and gives -960. minOffset must be below zero, since fmod by a zero range yields NaN.
float offsetForFrame(int frame, float minOffset)
{
    // Back and forth over the whole list.
    float range = -minOffset;
    float travel = std::fmod(frame * kStep, 2 * range);
    float down = travel <= range ? travel : 2 * range - travel;
    return minOffset + down;
}

// Draws a disc by each pixel's distance from the centre: opaque up to 40 pixels, half transparent
// up to 44, clear beyond. Pixel (4, 44) is about 40.5 away and gets alpha 128.
RefPtr<Texture> iconTexture(uint32_t colour)
{
    auto surface = ImageDecoder::createSurface(90, 90);
    for (int y = 0; y < 90; ++y) {
        // Rows lie pitch bytes apart, which may be more than 90 * 4, so the row address is worked
        // out in bytes before the cast to pixels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < 90; ++x) {
            float d = std::hypot(x - 44.5f, y - 44.5f);
            uint32_t alpha = d > 44 ? 0 : (d > 40 ? 128 : 255);
            row[x] = alpha << 24 | (colour & 0xFFFFFF);
        }
    }
    return Texture::create(std::move(surface));
}

// Rows are made once and kept, so a row that scrolls back in is shown as it was.
class Rows final : public TableViewDataSource {
public:
    Rows()
    {
        // All rows share these three textures. cellAtIndex indexes them with i from 0 to 2, so
        // this list and that loop must agree in length.
        for (uint32_t c : { 0xC0392Bu, 0x2E86C1u, 0x27AE60u })
            m_icons.push_back(iconTexture(c));
    }
    size_t numberOfCells(TableView&) override { return kRows; }
    Size cellSizeForIndex(TableView&, size_t) override { return Size(640, kRowHeight); }
    RefPtr<TableViewCell> cellAtIndex(TableView&, size_t index) override
    {
        // A cell made earlier is returned before any label or sprite is built, so only the first
        // request for an index creates labels.
        auto it = m_cells.find(index);
        if (it != m_cells.end())
            return it->second;
        auto cell = TableViewCell::create();
        cell->addChild(ColorLayer::create(Color4B { 250, 250, 252, 230 }, Size(640, kRowHeight)));
        for (int i = 0; i < 3; ++i) {
            auto icon = Sprite::createWithTexture(m_icons[static_cast<size_t>(i)]);
            icon->scaleToSize(Size(40, 40));
            icon->setPosition(30 + i * 46.0f, kRowHeight / 2);
            cell->addChild(icon);
        }
        std::string number = "#";
        number += std::to_string(index);
        // The last digit of the index completes the time: row 13 shows "#13" and "12:03".
        std::string time = "12:0";
        time += std::to_string(index % 10);
        const std::string texts[5] = { "Mira", number, time, "Read", index % 2 ? "harbour" : "灯台" };
        for (int i = 0; i < 5; ++i) {
            auto label = Label::create(texts[i], i == 0 ? "CourierNewPS-BoldMT" : "Courier New", 18);
            label->setColor(Color3B { 20, 20, 30 });
            label->setAnchorPoint(Vec2(0, 0.5f));
            label->setPosition(170 + i * 92.0f, kRowHeight / 2);
            cell->addChild(label);
        }
        // The map keeps its own reference, so the cell lives on when the table lets go of it.
        m_cells.emplace(index, cell);
        return cell;
    }

private:
    std::vector<RefPtr<Texture>> m_icons;
    std::map<size_t, RefPtr<TableViewCell>> m_cells;
};

// The scene, shared by both benchmarks.
struct Fixture {
    Fixture()
    {
        auto& director = Director::instance();
        director.reset();
        auto backend = std::make_unique<HeadlessBackend>(Size(640, 960));
        // The bare pointer has to be taken before the move, which leaves the unique_ptr empty.
        headless = backend.get();
        director.setBackend(std::move(backend));
        rows = std::make_unique<Rows>();
        auto scene = Scene::create();
        // The table is given a bare pointer to the rows, so they must outlive it. The members are
        // declared rows first, table second, and destruction in reverse order releases the table
        // first.
        table = TableView::create(rows.get(), Size(640, 960));
        table->setBounce(Bounce::Off);
        scene->addChild(ColorLayer::create(Color4B { 230, 233, 238, 255 }));
        scene->addChild(table);
        director.runWithScene(scene);
        table->reloadData();
        minOffset = table->minContainerOffset().y;
        // Warm: every row made, every glyph in the atlas.
        scroll(2 * static_cast<int>(-minOffset / kStep) + 2);
        recordBaseline();
    }
    // Starts at frame 0 on every call, so scroll(kFrames) goes through the same offsets as
    // recordBaseline each time. With minOffset at -1920 the warming call asks for 2 * 160 + 2 =
    // 322 frames, just over the 320 of one trip there and back.
    void scroll(int frames)
    {
        for (int f = 0; f < frames; ++f) {
            table->setContentOffset(Vec2(0, offsetForFrame(f, minOffset)));
            Director::instance().step(1.0f / 60);
        }
    }
    void recordBaseline()
    {
        frames.assign(kFrames, {});
        for (int f = 0; f < kFrames; ++f) {
            table->setContentOffset(Vec2(0, offsetForFrame(f, minOffset)));
            Director::instance().step(1.0f / 60);
            // The step comes first, so the recorder visits the scene in the state that this offset
            // has just produced.
            frames[static_cast<size_t>(f)] = recordFrame(headless->sdlRenderer(), Director::instance().viewport(),
                *Director::instance().runningScene());
        }
    }

    HeadlessBackend* headless = nullptr;
    std::unique_ptr<Rows> rows;
    RefPtr<TableView> table;
    float minOffset = 0;
    std::vector<std::vector<Command>> frames;
};
} // namespace

namespace {
// Built by whichever benchmark calls it first, ahead of the timed loop. It is never deleted, so
// its nodes and textures are not released during static destruction at exit.
Fixture& fixture()
{
    static Fixture* shared = new Fixture;
    return *shared;
}

void BM_DirectSdlBaseline(benchmark::State& state)
{
    Fixture& f = fixture();
    SDL_Renderer* sdl = f.headless->sdlRenderer();
    size_t calls = 0;
    // Counted outside the timing. Every iteration replays the same lists, so this total is divided
    // by the frames alone, not by the iterations.
    for (auto& frame : f.frames)
        calls += drawCallsIn(frame);
    for (auto _ : state) {
        for (auto& frame : f.frames)
            replay(sdl, frame);
    }
    state.counters["frames"] = kFrames;
    state.counters["draw_calls_per_frame"] = static_cast<double>(calls) / kFrames;
}

void BM_StageTableScroll(benchmark::State& state)
{
    Fixture& f = fixture();
    auto& text = TextLayout::instance();
    auto& atlas = GlyphAtlas::instance();
    // These counts already include the warm pass, so their values before the loop are subtracted
    // afterwards, leaving what the timed frames added.
    size_t missesBefore = text.layoutCacheStats().misses;
    size_t rasterBefore = text.glyphCache().rasterisedCount();
    uint64_t uploadsBefore = atlas.uploads();
    uint64_t labelsBefore = Label::layoutCount();
    SdlRenderer* renderer = f.headless->renderer();
    renderer->resetStats();
    for (auto _ : state)
        f.scroll(kFrames);
    // The renderer's count runs on over all iterations since resetStats: 3 iterations are divided
    // by 900 frames.
    double runs = static_cast<double>(state.iterations());
    state.counters["frames"] = kFrames;
    state.counters["draw_calls_per_frame"] = static_cast<double>(renderer->drawCalls()) / (runs * kFrames);
    // This and the counters below stay totals, so a single miss among thousands of frames shows as
    // 1 and not as a tiny average.
    state.counters["text_layouts"] = static_cast<double>(text.layoutCacheStats().misses - missesBefore);
    state.counters["label_relayouts"] = static_cast<double>(Label::layoutCount() - labelsBefore);
    state.counters["glyphs_rasterised"] = static_cast<double>(text.glyphCache().rasterisedCount() - rasterBefore);
    state.counters["atlas_uploads"] = static_cast<double>(atlas.uploads() - uploadsBefore);
}

// The repetitions are what give rise to a median result, which RatioReporter picks out.
BENCHMARK(BM_DirectSdlBaseline)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StageTableScroll)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Prints the stage's median time over the baseline's, measured in this run.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    // Results arrive in batches during the run, so the medians are kept until Finalize can compare
    // them. function_name is the bare name without the repeats suffix, and so matches the keys
    // looked up there.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median")
                m_medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto base = m_medians.find("BM_DirectSdlBaseline");
        auto stage = m_medians.find("BM_StageTableScroll");
        // A filter that leaves out one benchmark leaves its median missing, and no ratio is
        // printed. Both times are in milliseconds, so the quotient has no unit.
        if (base != m_medians.end() && stage != m_medians.end() && base->second > 0)
            std::printf("stage / direct SDL (medians, %d frames): %.3f (target <= 1.5)\n", kFrames, stage->second / base->second);
    }

private:
    std::map<std::string, double> m_medians;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    // The reporter passed here takes the place of the default console output.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
