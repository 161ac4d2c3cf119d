/*
 * Computes coordinates for drawing a story graph, with one column per lane and nodes stacked
 * downwards. The phases depend on each other in order: wrapped text and badges fix node heights,
 * heights and waits fix vertical positions, and positions decide how edges are routed. Node boxes
 * and badge rows share the graph's node indexes, and routes share its edge indexes, so a renderer
 * can walk both side by side. Text measurement goes through one TextBox whose current font is
 * shared state.
 */
#include "GraphLayout.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace qh::storygraph {

// Longer waits get wider gaps, but logarithmically, so a long wait does not stretch the page: a
// wait of 4 adds 20 to the base gap, 12 adds 40 and 28 adds 60. The total is capped at 280.
double Metrics::gapFor(int wait)
{
    if (wait <= 0)
        return baseGap;
    return std::min(baseGap + 20 * std::log2(1.0 + wait / 4.0), 280.0);
}

namespace {

using M = Metrics;

// An edge within a lane is an arc unless it is a Next edge to the node directly below. A Next edge
// that skips ahead or goes back is therefore an arc, and so is another kind of edge between
// neighbours.
bool isArcEdge(const StoryGraph& graph, const GraphEdge& e, const std::vector<size_t>& nextInLane)
{
    if (graph.nodes[e.from].lane != graph.nodes[e.to].lane)
        return false;
    return !(e.kind == EdgeKind::Next && nextInLane[e.from] == e.to);
}

// Badges wrapped into rows that fit the node.
std::vector<std::vector<std::string>> markRowsOf(const GraphNode& n, TextBox& text, double width)
{
    std::vector<std::vector<std::string>> rows;
    double x = width;
    // Leaves the badge font selected, so a caller must choose its own font again before measuring
    // other text.
    text.use(M::markSize, Weight::Bold);
    std::vector<std::string> marks = n.marks;
    if (!n.reachable)
        marks.insert(marks.begin(), "never reached");
    for (const std::string& mark : marks) {
        double w = text.width(mark) + 10;
        // With a width of 100, badges of 50 and 46 share a row (50 + 4 + 46), and the next one
        // starts a new row. A badge wider than the node still gets a row to itself.
        if (rows.empty() || x + w > width) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back(mark);
        x += w + 4;
    }
    return rows;
}

} // namespace

GraphLayout GraphLayout::compute(const StoryGraph& graph, TextBox& text)
{
    GraphLayout out;
    const size_t count = graph.nodes.size();
    out.nodes.resize(count);
    out.markRows.resize(count);
    out.routes.resize(graph.edges.size());
    out.nodesTop = M::margin + M::titleHeight + M::headerHeight + 26;

    // SIZE_MAX marks the last node of a lane; it equals no node index, so the comparisons need no
    // special case.
    std::vector<size_t> nextInLane(count, SIZE_MAX);
    for (const Lane& lane : graph.lanes) {
        for (size_t i = 0; i + 1 < lane.nodes.size(); ++i)
            nextInLane[lane.nodes[i]] = lane.nodes[i + 1];
    }
    // Counted before sizing because the number of departing arcs sets a minimum node height.
    std::vector<size_t> arcsOut(count, 0);
    for (const GraphEdge& e : graph.edges) {
        if (isArcEdge(graph, e, nextInLane))
            ++arcsOut[e.from];
    }

    // Sizes.
    for (size_t li = 0; li < graph.lanes.size(); ++li) {
        LaneBox lane{M::margin + li * M::laneWidth, M::laneWidth};
        out.lanes.push_back(lane);
        for (size_t id : graph.lanes[li].nodes) {
            const GraphNode& n = graph.nodes[id];
            NodeBox& box = out.nodes[id];
            box.x = lane.x + M::nodeInset;
            box.w = M::nodeWidth;
            // Must be set for every node, since the badge measurement of the node before left
            // another font selected.
            text.use(M::textSize);
            if (n.kind != NodeKind::Pause)
                box.lines = text.wrap(n.text, box.w - 2 * M::padding, M::maxLines);
            out.markRows[id] = markRowsOf(n, text, box.w - 2 * M::padding);
            double h = M::padding + M::lineHeight + box.lines.size() * M::lineHeight + out.markRows[id].size() * (M::markHeight + 3) + M::padding - 2;
            // A pause has no wrapped text, so its height replaces the one above.
            if (n.kind == NodeKind::Pause)
                h = 12 + M::lineHeight + out.markRows[id].size() * (M::markHeight + 3);
            // Arcs leave one departStep apart down the node's side, so a node with little text but
            // many arcs grows to fit them.
            box.h = std::max(h, 10 + arcsOut[id] * M::departStep);
        }
    }

    // Gaps that come from other lanes: a character opens below the message that opens it, and a
    // gated message comes below the first message that sets its flags.
    struct Cross {
        size_t from;
        int wait;
    };
    std::map<size_t, std::vector<Cross>> incoming;
    for (const GraphEdge& e : graph.edges) {
        // An opening edge keeps its delay as extra distance; a gate only needs to come below its
        // source, so its wait is 0.
        if (e.kind == EdgeKind::Opens || e.kind == EdgeKind::Gate)
            incoming[e.to].push_back({e.from, e.kind == EdgeKind::Opens ? e.delay : 0});
    }
    // -1 means no Next edge comes from the node directly above, which leaves just the base gap.
    std::vector<int> waitTo(count, -1);
    for (const GraphEdge& e : graph.edges) {
        if (e.kind == EdgeKind::Next && nextInLane[e.from] == e.to)
            waitTo[e.to] = e.delay;
    }
    for (auto& box : out.nodes)
        box.y = out.nodesTop;
    // Constraints only push down, so this settles; a loop of flags stops at the pass limit.
    for (int pass = 0; pass < 24; ++pass) {
        bool moved = false;
        for (const Lane& lane : graph.lanes) {
            // Each lane is laid out again from the top in every pass, using the other lanes'
            // positions as they stand. A move in a later lane reaches an earlier lane in the next
            // pass.
            double y = out.nodesTop;
            for (size_t i = 0; i < lane.nodes.size(); ++i) {
                size_t id = lane.nodes[i];
                if (i > 0) {
                    const NodeBox& prev = out.nodes[lane.nodes[i - 1]];
                    y = prev.y + prev.h + (waitTo[id] >= 0 ? Metrics::gapFor(waitTo[id]) : M::baseGap);
                }
                auto it = incoming.find(id);
                if (it != incoming.end()) {
                    // Any one opener or flag is enough for most gates; the earliest one counts.
                    double earliest = 1e12;
                    for (const Cross& c : it->second) {
                        // Within one lane the file order already places the two.
                        if (graph.nodes[c.from].lane == graph.nodes[id].lane)
                            continue;
                        const NodeBox& from = out.nodes[c.from];
                        earliest = std::min(earliest, from.y + from.h + Metrics::gapFor(c.wait));
                    }
                    // The large value survives when all sources are in the node's own lane, and
                    // then they add no constraint. Otherwise the node takes the lower of its place
                    // in the lane and the earliest source, so it cannot rise into the node above.
                    if (earliest < 1e12)
                        y = std::max(y, earliest);
                }
                if (std::abs(out.nodes[id].y - y) > 0.5)
                    moved = true;
                // Stored at once because the next node in the lane and the lanes still to come in
                // this pass read it.
                out.nodes[id].y = y;
            }
        }
        if (!moved)
            break;
    }

    // Routes: arcs get the lowest free column of their lane for the span they cover.
    std::vector<size_t> departed(count, 0), arrived(count, 0), crossed(count, 0);
    // Vertical ranges already occupied, by arc column and then by lane.
    std::map<size_t, std::vector<std::pair<double, double>>> taken[M::slots];
    std::vector<size_t> order(graph.edges.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto span = [&](const GraphEdge& e) { return std::abs(out.nodes[e.to].y - out.nodes[e.from].y); };
    // Shorter arcs choose first and get the columns nearest the nodes, so longer ones pass around
    // them. The stable sort keeps equal spans in edge order, which makes the drawing repeatable.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return span(graph.edges[a]) < span(graph.edges[b]); });
    // All end points are fixed in edge order before any column is chosen, because the column
    // search needs both ends of an arc.
    for (size_t i = 0; i < graph.edges.size(); ++i) {
        const GraphEdge& e = graph.edges[i];
        EdgeRoute& r = out.routes[i];
        const NodeBox& from = out.nodes[e.from];
        const NodeBox& to = out.nodes[e.to];
        if (graph.nodes[e.from].lane != graph.nodes[e.to].lane) {
            r.style = RouteStyle::Cross;
            r.departY = from.y + from.h - 8;
            // Arrivals fan out down the node's side: 12, 23 and 34 below its top for the first
            // three, held at least 6 above the bottom on a small node.
            r.arriveY = to.y + std::min(to.h - 6, 12 + 11.0 * crossed[e.to]++);
        } else if (!isArcEdge(graph, e, nextInLane)) {
            r.style = RouteStyle::Straight;
        } else {
            r.style = RouteStyle::Arc;
            r.departY = from.y + 12 + departed[e.from]++ * M::departStep;
            r.arriveY = to.y + std::min(to.h - 6, 10 + 7.0 * arrived[e.to]++);
        }
    }
    for (size_t i : order) {
        EdgeRoute& r = out.routes[i];
        if (r.style != RouteStyle::Arc)
            continue;
        size_t lane = graph.nodes[graph.edges[i].from].lane;
        // The margin of 4 at each end keeps arcs that nearly touch apart: 100 to 200 and 205 to
        // 300 become 96 to 204 and 201 to 304, which overlap and so need different columns.
        double lo = std::min(r.departY, r.arriveY) - 4, hi = std::max(r.departY, r.arriveY) + 4;
        int slot = 0;
        for (; slot < M::slots; ++slot) {
            bool free = true;
            for (auto [a, b] : taken[slot][lane])
                free = free && (hi < a || lo > b);
            if (free)
                break;
        }
        // When no column is free the loop ends one past the last, so the arc shares the last
        // column and may overlap others there.
        slot = std::min(slot, M::slots - 1);
        taken[slot][lane].push_back({lo, hi});
        r.x = out.lanes[lane].x + M::nodeInset + M::nodeWidth + M::labelZone + slot * M::slotWidth;
    }

    // Starting from the top of the node area gives a graph without nodes a usable height.
    double bottom = out.nodesTop;
    for (const NodeBox& b : out.nodes)
        bottom = std::max(bottom, b.y + b.h);
    // Wide enough for the legend however few characters there are.
    out.width = std::max(2 * M::margin + graph.lanes.size() * M::laneWidth, M::minimumWidth);
    out.height = bottom + M::margin + 20;
    return out;
}

} // namespace qh::storygraph
