#pragma once

#include "StoryGraph.h"
#include "TextBox.h"

#include <string>
#include <vector>

namespace qh::storygraph {

struct NodeBox {
    double x = 0, y = 0, w = 0, h = 0;
    std::vector<std::string> lines; // the message, wrapped
};

struct LaneBox {
    double x = 0, w = 0;
};

enum class RouteStyle { Straight, Arc, Cross };

// How an edge is drawn. An arc leaves its node's right side at departY, runs out to column x,
// and comes back into the target's right side at arriveY; its label sits on the way out.
struct EdgeRoute {
    RouteStyle style = RouteStyle::Straight;
    double x = 0;
    double departY = 0;
    double arriveY = 0;
};

// Sizes shared by the layout and the painter.
struct Metrics {
    static constexpr double margin = 48;
    static constexpr double titleHeight = 150;
    static constexpr double headerHeight = 92;
    static constexpr double laneWidth = 420;
    static constexpr double nodeInset = 22;
    static constexpr double nodeWidth = 206;
    static constexpr double labelZone = 140;
    static constexpr double slotWidth = 9;
    static constexpr int slots = 5;
    static constexpr double padding = 8;
    static constexpr double titleSize = 10.5;
    static constexpr double textSize = 11;
    static constexpr double lineHeight = 14;
    static constexpr double markSize = 9;
    static constexpr double markHeight = 15;
    static constexpr double labelSize = 9.5;
    static constexpr double departStep = 15;
    static constexpr size_t maxLines = 3;
    static constexpr double baseGap = 18;
    static constexpr double minimumWidth = 1640;

    // Waits are drawn as distance, growing with the logarithm so that seconds and hours both fit.
    static double gapFor(int wait);
};

struct GraphLayout {
    std::vector<NodeBox> nodes;
    std::vector<LaneBox> lanes;
    std::vector<EdgeRoute> routes; // one per edge
    double nodesTop = 0;
    double width = 0;
    double height = 0;
    // Where each node's marks are laid out: rows of badges under the text.
    std::vector<std::vector<std::vector<std::string>>> markRows;

    static GraphLayout compute(const StoryGraph& graph, TextBox& text);
};

} // namespace qh::storygraph
