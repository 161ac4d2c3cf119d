#pragma once

#include <span>
#include <string_view>

namespace qh::art {

class Canvas;
struct StoryArtEntry;

// A dedicated composition for one story picture, keyed by its file name. It reads sizes,
// colours and clue texts from the entry, so an edited manifest still shows in the picture.
using ScenePainter = void (*)(Canvas&, const StoryArtEntry&);
struct DedicatedScene {
    std::string_view file;
    ScenePainter paint;
};

std::span<const DedicatedScene> portraitScenes();
std::span<const DedicatedScene> placeScenes();
std::span<const DedicatedScene> photoScenes();

} // namespace qh::art
