#pragma once

#include "StoryGraph.h"

#include <filesystem>
#include <string>

namespace qh::storygraph {

enum class ImageFormat { Png, Svg };

struct RenderOptions {
    std::filesystem::path contentDir; // for the characters' icons
    std::string title = "Story graph";
    std::string subtitle;
    double scale = 1.0; // PNG only
};

// The format a file name asks for; false for an extension other than .png and .svg.
bool formatFor(const std::filesystem::path& file, ImageFormat& format);

// Lays out and draws the graph into file. False, with why, when the file cannot be written.
bool renderGraph(const StoryGraph& graph, const std::filesystem::path& file, ImageFormat format, const RenderOptions& options,
    std::string& why);

} // namespace qh::storygraph
