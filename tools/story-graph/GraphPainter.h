/*
 * Turns a graph and its finished layout into cairo drawing calls, with paint() as the one entry
 * point that runs the private passes in order. The context, graph and layout are borrowed and must
 * stay alive until painting is done; the painter does not release the context.
 */
#pragma once

#include "GraphLayout.h"
#include "StoryGraph.h"

#include <cairo.h>

#include <filesystem>
#include <string>

namespace qh::storygraph {

// Draws a laid-out story graph on any cairo surface (PNG and SVG alike).
class GraphPainter {
public:
    GraphPainter(cairo_t* cr, const StoryGraph& graph, const GraphLayout& layout, std::filesystem::path contentDir);

    void paint(const std::string& title, const std::string& subtitle);

private:
    void paintBackground();
    void paintTitle(const std::string& title, const std::string& subtitle);
    void paintLegend(double y);
    void paintLaneHeader(size_t lane);
    void paintCrossEdge(size_t edge);
    void paintStraightEdge(size_t edge);
    void paintArc(size_t edge);
    void paintArcLabel(size_t edge);
    void paintNode(size_t node);
    void paintIcon(const std::string& file, const std::string& name, double cx, double cy, double radius, unsigned accent);
    double paintBadge(const std::string& text, double x, double y);
    void haloText(const std::string& text, double x, double y, unsigned colour);
    void arrowHead(double x, double y, double dx, double dy, unsigned colour);
    unsigned laneAccent(size_t lane) const;
    void useColour(unsigned rgb, double alpha = 1.0);

    cairo_t* m_cr;
    const StoryGraph& m_graph;
    const GraphLayout& m_layout;
    std::filesystem::path m_contentDir;
    TextBox m_text;
    // Multiplied into the alpha of each colour set through useColour; paintNode lowers it for
    // unreachable cards and puts it back to 1.
    double m_fade = 1.0;
};

} // namespace qh::storygraph
