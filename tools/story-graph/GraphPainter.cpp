/*
 * Paints a computed graph layout onto a cairo context, taking positions from the layout and
 * content from the graph, paired by index. paint() runs the passes from back to front: paper and
 * lane bands, title with legend, lane headers, edges, message cards, and finally the labels of
 * arcs, so later passes cover earlier ones. Colours go through useColour, which multiplies in a
 * shared fade that paintNode lowers while it draws an unreachable card. Font, dash, line width and
 * source colour are context state that outlives a call, so the drawing helpers set what they need
 * before they stroke or show text.
 */
#include "GraphPainter.h"

#include "StoryLoader.h"

#include <algorithm>
#include <cmath>

namespace qh::storygraph {

namespace {

using M = Metrics;

constexpr unsigned kPaper = 0xF7F5F0;
constexpr unsigned kInk = 0x2B2B2B;
constexpr unsigned kMuted = 0x6E6A63;
constexpr unsigned kAccents[] = {0x2A9D8F, 0xE76F51, 0xC9962B, 0x5A6ACF, 0x9C5BA8, 0x6F9A3A, 0x4A7A9C, 0xD35D7A};

struct NodeColours {
    unsigned fill, border, title;
};

// Cards and their legend samples both take their colours from here, so a change shows up in both.
// The return after the switch covers a value outside the enumerators.
NodeColours coloursOf(NodeKind kind)
{
    switch (kind) {
    case NodeKind::Wall:
        return {0xE6EFFB, 0x5B8DD6, 0x2F5FA8};
    case NodeKind::Private:
        return {0xE7F4EC, 0x4C9A6A, 0x2F7049};
    case NodeKind::Pause:
        return {0xEFECE6, 0xB7B0A3, 0x7A7368};
    case NodeKind::Hint:
        return {0xF4ECF9, 0x9C6BC4, 0x6E3F96};
    }
    return {0xFFFFFF, 0x999999, 0x333333};
}

// Next and Comment share one grey because both just move the story forward. Opens has a colour
// here for the legend, but paintCrossEdge replaces it with the accent of the source lane.
unsigned edgeColour(EdgeKind kind)
{
    switch (kind) {
    case EdgeKind::Next:
    case EdgeKind::Comment:
        return 0x8A857C;
    case EdgeKind::Option:
        return 0x3F6FD8;
    case EdgeKind::Second:
        return 0x7D93C9;
    case EdgeKind::Correct:
        return 0x2E9B57;
    case EdgeKind::Wrong:
        return 0xD0453A;
    case EdgeKind::Hint:
        return 0x9C6BC4;
    case EdgeKind::Opens:
        return 0x2A9D8F;
    case EdgeKind::Gate:
        return 0xC08A1E;
    }
    return 0x888888;
}

// The colour is chosen from the start of the badge's text, so the wording of the marks and these
// prefixes must change together. "if " includes its space so that a longer word starting with "if"
// does not match, and "wall hints" needs its own test because it does not start with "hints".
// Marks such as "photo" or "+5 pts" fall through to grey.
void badgeColours(const std::string& text, unsigned& fill, unsigned& ink)
{
    auto starts = [&](const char* p) { return text.rfind(p, 0) == 0; };
    if (starts("sets"))
        fill = 0xFBE8C0, ink = 0x7D5200;
    else if (starts("needs") || starts("if "))
        fill = 0xFDE0DC, ink = 0x9E3327;
    else if (starts("riddle") || starts("hints") || starts("wall hints"))
        fill = 0xDFEAFD, ink = 0x2D5BB5;
    else if (starts("never"))
        fill = 0xD0453A, ink = 0xFFFFFF;
    else if (starts("end") || starts("stop"))
        fill = 0x5F5A52, ink = 0xFFFFFF;
    else
        fill = 0xE9E6E0, ink = 0x55504A;
}


// Leaves a closed path for the caller to fill, stroke or both. The radius is cut to half the
// shorter side so that opposite corners cannot overlap: a strip 6 wide can have a radius of 3 at
// most.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    r = std::min({r, w / 2, h / 2});
    // Without a new sub-path, cairo would draw a line from the current point to the first arc.
    // Between the arcs that same joining is wanted, as it makes the straight sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Sets the pattern in both directions: kinds that are not dashed or dotted get an explicit solid
// line, because a dash left by the previous edge would otherwise carry over.
void dash(cairo_t* cr, EdgeKind kind)
{
    static const double dashed[] = {5, 4};
    static const double dotted[] = {1.5, 3};
    if (kind == EdgeKind::Gate || kind == EdgeKind::Opens || kind == EdgeKind::Second)
        cairo_set_dash(cr, dashed, 2, 0);
    else if (kind == EdgeKind::Hint)
        cairo_set_dash(cr, dotted, 2, 0);
    else
        cairo_set_dash(cr, nullptr, 0, 0);
}

// Adds the wait to the edge's own label, so "any answer" with a delay of 90 becomes "any answer ·
// 1 min 30 s". Next is left out because its label already is the duration. Edges without a wait to
// show carry 0 or -1 and fail the first test.
std::string labelOf(const GraphEdge& e)
{
    std::string label = e.label;
    if (e.delay > 0 && e.kind != EdgeKind::Next && e.kind != EdgeKind::Opens)
        label += " \u00B7 " + durationText(e.delay);
    return label;
}

} // namespace

// The context, graph and layout are borrowed and must outlive the painter. Fonts are measured
// through the same context that is drawn on.
GraphPainter::GraphPainter(cairo_t* cr, const StoryGraph& graph, const GraphLayout& layout, std::filesystem::path contentDir)
    : m_cr(cr)
    , m_graph(graph)
    , m_layout(layout)
    , m_contentDir(std::move(contentDir))
    , m_text(cr)
{
}

// Splits 0xRRGGBB into the 0 to 1 channels cairo expects. The requested alpha is multiplied by the
// current fade, so 0.6 on an unreachable card, faded to 0.55, ends up as 0.33.
void GraphPainter::useColour(unsigned rgb, double alpha)
{
    alpha *= m_fade;
    cairo_set_source_rgba(m_cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

// The eight accents repeat when there are more lanes, so lane index 9 gets the accent of index 1.
unsigned GraphPainter::laneAccent(size_t lane) const
{
    return kAccents[lane % std::size(kAccents)];
}

// Expects the layout to have been computed from this same graph, since lanes, nodes and edges
// index straight into its boxes and routes without a range check.
void GraphPainter::paint(const std::string& title, const std::string& subtitle)
{
    paintBackground();
    paintTitle(title, subtitle);
    for (size_t i = 0; i < m_graph.lanes.size(); ++i)
        paintLaneHeader(i);
    // Cross edges go down first because they sweep over whole lanes; the edges within a lane and
    // the cards then stay readable on top of them.
    for (size_t i = 0; i < m_graph.edges.size(); ++i) {
        if (m_layout.routes[i].style == RouteStyle::Cross)
            paintCrossEdge(i);
    }
    for (size_t i = 0; i < m_graph.edges.size(); ++i) {
        if (m_layout.routes[i].style == RouteStyle::Straight)
            paintStraightEdge(i);
        else if (m_layout.routes[i].style == RouteStyle::Arc)
            paintArc(i);
    }
    for (size_t i = 0; i < m_graph.nodes.size(); ++i)
        paintNode(i);
    // Arc labels wait until the cards are down, so a card cannot cover them.
    for (size_t i = 0; i < m_graph.edges.size(); ++i) {
        if (m_layout.routes[i].style == RouteStyle::Arc)
            paintArcLabel(i);
    }
}

void GraphPainter::paintBackground()
{
    useColour(kPaper);
    cairo_paint(m_cr);
    for (size_t i = 0; i < m_layout.lanes.size(); ++i) {
        const LaneBox& lane = m_layout.lanes[i];
        double top = M::margin + M::titleHeight;
        useColour(i % 2 ? 0xFFFFFF : 0xEFEBE3, i % 2 ? 0.55 : 0.6);
        // Bands start below the title area at 48 + 150 = 198 and stop half a margin above the
        // bottom edge. The 4 units taken off each side leave a gap of 8 between neighbouring
        // lanes.
        roundedRect(m_cr, lane.x + 4, top, lane.w - 8, m_layout.height - top - M::margin / 2, 14);
        cairo_fill(m_cr);
    }
}

// Draws the text as an outline path, first stroked wide in the paper colour and then filled, so it
// stays legible where it crosses lines. The caller must have chosen the font already.
void GraphPainter::haloText(const std::string& text, double x, double y, unsigned colour)
{
    cairo_move_to(m_cr, x, y);
    cairo_text_path(m_cr, text.c_str());
    useColour(kPaper, 0.9);
    cairo_set_line_width(m_cr, 3.2);
    // Round joins keep the wide stroke from throwing spikes at the sharp corners of letters.
    cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_dash(m_cr, nullptr, 0, 0);
    // The path has to survive the stroke, because the fill below uses it again.
    cairo_stroke_preserve(m_cr);
    useColour(colour);
    cairo_fill(m_cr);
}

// The title's baseline is at 48 + 30 = 78, the subtitle's at 102, and the legend's two rows at 136
// and 164. That stays clear of the lanes at 198, so moving one of these means checking the rest.
void GraphPainter::paintTitle(const std::string& title, const std::string& subtitle)
{
    double x = M::margin + 6, y = M::margin + 30;
    m_text.use(28, Weight::Bold);
    useColour(kInk);
    cairo_move_to(m_cr, x, y);
    cairo_show_text(m_cr, title.c_str());
    m_text.use(13);
    useColour(kMuted);
    cairo_move_to(m_cr, x, y + 24);
    cairo_show_text(m_cr, subtitle.c_str());
    paintLegend(y + 58);
}

// Draws two rows from left to right, each sample advancing x by the measured width of its text.
// The samples use the same colour, dash and badge helpers as the real drawing, so the legend
// follows changes made there.
void GraphPainter::paintLegend(double y)
{
    double x = M::margin + 6;
    m_text.use(10.5);
    struct NodeSample {
        NodeKind kind;
        const char* text;
    };
    for (NodeSample s : {NodeSample{NodeKind::Wall, "wall post"}, {NodeKind::Private, "private message"}, {NodeKind::Hint, "chat hint"},
             {NodeKind::Pause, "invisible pause"}}) {
        NodeColours c = coloursOf(s.kind);
        useColour(c.fill);
        roundedRect(m_cr, x, y - 11, 30, 16, 5);
        cairo_fill_preserve(m_cr);
        useColour(c.border);
        cairo_set_line_width(m_cr, 1.5);
        cairo_stroke(m_cr);
        useColour(kInk);
        m_text.use(10.5);
        cairo_move_to(m_cr, x + 38, y + 1);
        cairo_show_text(m_cr, s.text);
        x += 46 + m_text.width(s.text) + 18;
    }
    struct EdgeSample {
        EdgeKind kind;
        const char* text;
    };
    x += 10;
    for (EdgeSample s : {EdgeSample{EdgeKind::Next, "goes on by itself (distance = wait)"}, {EdgeKind::Option, "reply option"},
             {EdgeKind::Correct, "right answer"}, {EdgeKind::Wrong, "attempts used up"}, {EdgeKind::Hint, "hint"},
             {EdgeKind::Opens, "opens a character"}, {EdgeKind::Gate, "flag opens a gate"}}) {
        useColour(edgeColour(s.kind));
        dash(m_cr, s.kind);
        cairo_set_line_width(m_cr, 1.8);
        cairo_move_to(m_cr, x, y - 3);
        cairo_line_to(m_cr, x + 26, y - 3);
        cairo_stroke(m_cr);
        arrowHead(x + 30, y - 3, 1, 0, edgeColour(s.kind));
        useColour(kInk);
        m_text.use(10.5);
        cairo_move_to(m_cr, x + 38, y + 1);
        cairo_show_text(m_cr, s.text);
        x += 38 + m_text.width(s.text) + 22;
    }
    double bx = M::margin + 6;
    y += 28;
    for (const char* b : {"sets 17", "needs 3 or 4", "riddle", "end", "never reached"}) {
        bx += paintBadge(b, bx, y - 11) + 6;
    }
    useColour(kMuted);
    m_text.use(10.5);
    cairo_move_to(m_cr, bx + 6, y + 1);
    cairo_show_text(m_cr, "flags set, gates, riddles, ends; faded messages can never be reached");
}

// Draws a round portrait, or a disc with the name's initial when no picture can be loaded. An
// empty file name skips the lookup.
void GraphPainter::paintIcon(const std::string& file, const std::string& name, double cx, double cy, double radius, unsigned accent)
{
    std::filesystem::path path = file.empty() ? std::filesystem::path() : storycheck::findContentFile(m_contentDir, file);
    cairo_surface_t* image = path.empty() ? nullptr : cairo_image_surface_create_from_png(path.c_str());
    // Cairo reports an unreadable PNG through the surface's status rather than a null pointer, and
    // such a surface still has to be released below.
    bool ok = image && cairo_surface_status(image) == CAIRO_STATUS_SUCCESS;
    cairo_save(m_cr);
    cairo_arc(m_cr, cx, cy, radius, 0, 2 * M_PI);
    if (ok) {
        cairo_clip(m_cr);
        double w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
        // The shorter side is fitted to the diameter, so the circle is filled and the excess is
        // clipped. With radius 28, a 100 x 200 picture is scaled by 0.56 to 56 x 112 and centred.
        double scale = 2 * radius / std::min(w, h);
        // Moving before scaling keeps the offset in layout units; in the other order it would be
        // scaled too.
        cairo_translate(m_cr, cx - w * scale / 2, cy - h * scale / 2);
        cairo_scale(m_cr, scale, scale);
        cairo_set_source_surface(m_cr, image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
        cairo_paint(m_cr);
    } else {
        useColour(accent);
        cairo_fill(m_cr);
        m_text.use(radius, Weight::Bold);
        std::string initial = name.empty() ? "?" : name.substr(0, 1);
        useColour(0xFFFFFF);
        cairo_move_to(m_cr, cx - m_text.width(initial) / 2, cy + radius * 0.36);
        cairo_show_text(m_cr, initial.c_str());
    }
    cairo_restore(m_cr);
    if (image)
        cairo_surface_destroy(image);
    // The clip or fill above used up the circle's path, and the restore lifted the clip, so the
    // ring is traced again and drawn at its full width.
    cairo_arc(m_cr, cx, cy, radius, 0, 2 * M_PI);
    useColour(accent);
    cairo_set_line_width(m_cr, 2.5);
    cairo_stroke(m_cr);
}

// The text column starts 84 units in, to the right of the icon, and each line is fitted to w - 92,
// which leaves 8 units free at the right.
void GraphPainter::paintLaneHeader(size_t index)
{
    const Lane& lane = m_graph.lanes[index];
    const LaneBox& box = m_layout.lanes[index];
    const storycheck::Character& c = *lane.character;
    unsigned accent = laneAccent(index);
    double x = box.x + 14, y = M::margin + M::titleHeight + 10, w = box.w - 28, h = M::headerHeight - 6;
    useColour(0xFFFFFF);
    roundedRect(m_cr, x, y, w, h, 10);
    cairo_fill_preserve(m_cr);
    useColour(accent);
    cairo_set_line_width(m_cr, 1.5);
    cairo_stroke(m_cr);
    // The strip down the left edge is filled with the accent still set from the border.
    roundedRect(m_cr, x, y, 6, h, 3);
    cairo_fill(m_cr);
    paintIcon(c.profile.proficon, c.profile.name.empty() ? c.id : c.profile.name, x + 44, y + h / 2, 28, accent);
    double tx = x + 84, tw = w - 92;
    m_text.use(15, Weight::Bold);
    useColour(kInk);
    cairo_move_to(m_cr, tx, y + 26);
    std::string name = m_text.fit(c.profile.name.empty() ? c.id : c.profile.name, tw);
    cairo_show_text(m_cr, name.c_str());
    m_text.use(10.5);
    useColour(kMuted);
    std::string line2 = c.id + " \u00B7 cidx " + std::to_string(c.profile.cidx) + " \u00B7 " + std::to_string(lane.nodes.size()) + " messages";
    cairo_move_to(m_cr, tx, y + 45);
    cairo_show_text(m_cr, m_text.fit(line2, tw).c_str());
    useColour(accent);
    m_text.use(10.5, Weight::Bold);
    cairo_move_to(m_cr, tx, y + 64);
    cairo_show_text(m_cr, m_text.fit(lane.opensText, tw).c_str());
}

// (x, y) is the tip and (dx, dy) the direction it points in, of any length. Pointing down at (100,
// 50), the two back corners land at (96.4, 43) and (103.6, 43). A zero direction draws nothing,
// which also avoids dividing by zero. The line must have been stroked before, or its path would be
// filled along with the head.
void GraphPainter::arrowHead(double x, double y, double dx, double dy, unsigned colour)
{
    double len = std::hypot(dx, dy);
    if (len == 0)
        return;
    dx /= len, dy /= len;
    const double size = 7, half = 3.6;
    cairo_set_dash(m_cr, nullptr, 0, 0);
    cairo_move_to(m_cr, x, y);
    cairo_line_to(m_cr, x - dx * size - dy * half, y - dy * size + dx * half);
    cairo_line_to(m_cr, x - dx * size + dy * half, y - dy * size - dx * half);
    cairo_close_path(m_cr);
    useColour(colour);
    cairo_fill(m_cr);
}

// Draws a vertical line down from the middle of the source card. The target's x is not consulted,
// so this style suits a target straight below in the same column.
void GraphPainter::paintStraightEdge(size_t index)
{
    const GraphEdge& e = m_graph.edges[index];
    const NodeBox& from = m_layout.nodes[e.from];
    const NodeBox& to = m_layout.nodes[e.to];
    double cx = from.x + from.w / 2;
    double y0 = from.y + from.h, y1 = to.y - 1;
    unsigned colour = edgeColour(e.kind);
    useColour(colour);
    dash(m_cr, e.kind);
    cairo_set_line_width(m_cr, 1.6);
    cairo_move_to(m_cr, cx, y0);
    // The line ends 6 units short of the tip, inside the head that is 7 long, so its blunt end
    // does not show past the point.
    cairo_line_to(m_cr, cx, y1 - 6);
    cairo_stroke(m_cr);
    arrowHead(cx, y1, 0, 1, colour);
    // The label needs room between the cards: y1 is 1 above the target, so the gap must be more
    // than 15 units. It sits to the left of the line, ending 7 units away from it.
    if (!e.label.empty() && y1 - y0 > 14) {
        m_text.use(M::labelSize);
        std::string label = e.label;
        double w = m_text.width(label);
        haloText(label, cx - 7 - w, (y0 + y1) / 2 + 3.5, kMuted);
    }
}

void GraphPainter::paintArc(size_t index)
{
    const GraphEdge& e = m_graph.edges[index];
    const EdgeRoute& r = m_layout.routes[index];
    const NodeBox& from = m_layout.nodes[e.from];
    const NodeBox& to = m_layout.nodes[e.to];
    double x0 = from.x + from.w, x1 = to.x + to.w + 1;
    double y0 = r.departY, y1 = r.arriveY;
    // Both corners share the vertical run, so each may use half of it at most: ends 10 apart give
    // a radius of 5, and from 14 apart on it is the full 7.
    double radius = std::min(7.0, std::abs(y1 - y0) / 2);
    double dir = y1 >= y0 ? 1 : -1;
    unsigned colour = edgeColour(e.kind);
    // A hint message repeats its riddle's answers; its copies of the riddle's arrows stay quiet.
    bool quiet = !m_graph.nodes[e.to].reachable || m_graph.nodes[e.from].kind == NodeKind::Hint;
    // The line also drops to 0.4 when it leads to an unreachable message.
    useColour(colour, quiet ? 0.4 : 1.0);
    dash(m_cr, e.kind);
    cairo_set_line_width(m_cr, 1.5);
    cairo_move_to(m_cr, x0, y0);
    cairo_line_to(m_cr, r.x - radius, y0);
    if (radius > 0.5) {
        cairo_arc(m_cr, r.x - radius, y0 + dir * radius, radius, dir > 0 ? -M_PI / 2 : M_PI / 2, 0);
        cairo_line_to(m_cr, r.x, y1 - dir * radius);
        if (dir > 0)
            cairo_arc(m_cr, r.x - radius, y1 - radius, radius, 0, M_PI / 2);
        else
            cairo_arc_negative(m_cr, r.x - radius, y1 + radius, radius, 0, -M_PI / 2);
    } else {
        cairo_line_to(m_cr, r.x, y1);
    }
    cairo_line_to(m_cr, x1 + 6, y1);
    cairo_stroke(m_cr);
    arrowHead(x1, y1, -1, 0, colour);
}

// Arcs that start at a hint message get no label, as the riddle's own arrows already carry the
// same answers.
void GraphPainter::paintArcLabel(size_t index)
{
    const GraphEdge& e = m_graph.edges[index];
    const EdgeRoute& r = m_layout.routes[index];
    const NodeBox& from = m_layout.nodes[e.from];
    std::string label = labelOf(e);
    if (label.empty() || m_graph.nodes[e.from].kind == NodeKind::Hint)
        return;
    double x0 = from.x + from.w + 5;
    m_text.use(M::labelSize);
    // The room runs from just right of the card to 6 units before the arc's vertical column, so a
    // long answer is shortened instead of running across it.
    label = m_text.fit(label, r.x - x0 - 6);
    haloText(label, x0, r.departY - 3, edgeColour(e.kind));
}

// Draws a curve between lanes, leaving and entering on the sides that face each other. Both
// control points keep the height of their end, so the curve starts and finishes level and the
// horizontal arrow head fits it.
void GraphPainter::paintCrossEdge(size_t index)
{
    const GraphEdge& e = m_graph.edges[index];
    const EdgeRoute& r = m_layout.routes[index];
    const NodeBox& from = m_layout.nodes[e.from];
    const NodeBox& to = m_layout.nodes[e.to];
    bool rightward = to.x > from.x;
    double x0 = rightward ? from.x + from.w : from.x;
    double x1 = rightward ? to.x - 1 : to.x + to.w + 1;
    double y0 = r.departY, y1 = r.arriveY;
    // The handles reach 35 percent of the distance, but at least 60 units: 1000 apart gives 350,
    // while 100 apart gives 60 and still bends visibly.
    double pull = std::max(60.0, std::abs(x1 - x0) * 0.35);
    double c0 = x0 + (rightward ? pull : -pull), c1 = x1 - (rightward ? pull : -pull);
    unsigned colour = e.kind == EdgeKind::Opens ? laneAccent(m_graph.nodes[e.from].lane) : edgeColour(e.kind);
    useColour(colour, 0.6);
    dash(m_cr, e.kind);
    cairo_set_line_width(m_cr, e.kind == EdgeKind::Opens ? 2.0 : 1.3);
    cairo_move_to(m_cr, x0, y0);
    cairo_curve_to(m_cr, c0, y0, c1, y1, x1 + (rightward ? -6 : 6), y1);
    cairo_stroke(m_cr);
    arrowHead(x1, y1, rightward ? 1 : -1, 0, colour);
    m_text.use(M::labelSize, Weight::Bold);
    double w = m_text.width(e.label);
    // The label stands at the arriving end, 10 units outside the target card, on whichever side
    // the curve comes in.
    double lx = rightward ? x1 - w - 10 : x1 + 10;
    haloText(e.label, lx, y1 - 6, colour);
}

// Returns the width drawn, so that callers can place the next badge after adding their own gap.
// The width is the text plus 5 units on each side, and the radius of 7.5 is half the badge's
// height, which gives round ends.
double GraphPainter::paintBadge(const std::string& text, double x, double y)
{
    unsigned fill = 0, ink = 0;
    badgeColours(text, fill, ink);
    m_text.use(M::markSize, Weight::Bold);
    double w = m_text.width(text) + 10;
    useColour(fill);
    roundedRect(m_cr, x, y, w, M::markHeight, 7.5);
    cairo_fill(m_cr);
    useColour(ink);
    cairo_move_to(m_cr, x + 5, y + 10.8);
    cairo_show_text(m_cr, text.c_str());
    return w;
}

// Draws the card from back to front, then walks y down through title, text lines and badge rows.
// Nothing is clipped to the card, so the layout must have allowed for the same steps when it set
// the height.
void GraphPainter::paintNode(size_t index)
{
    const GraphNode& n = m_graph.nodes[index];
    const NodeBox& b = m_layout.nodes[index];
    NodeColours c = coloursOf(n.kind);
    // Unreachable cards are faded colour by colour; a group with an alpha would do it in one go
    // but leaks in cairo's SVG writer.
    m_fade = n.reachable ? 1.0 : 0.55;
    // A soft shadow lifts the cards off the lane.
    useColour(0x000000, 0.07);
    roundedRect(m_cr, b.x + 1.5, b.y + 2.5, b.w, b.h, 8);
    cairo_fill(m_cr);
    useColour(c.fill);
    roundedRect(m_cr, b.x, b.y, b.w, b.h, 8);
    cairo_fill_preserve(m_cr);
    // An unreachable card gets a red border instead of its kind's colour, and a dashed one like a
    // hint's. A thicker border marks a message that ends or stops the story.
    useColour(n.reachable ? c.border : 0xD0453A);
    cairo_set_line_width(m_cr, n.ends ? 2.4 : 1.4);
    static const double dashed[] = {4, 3};
    if (n.kind == NodeKind::Hint || !n.reachable)
        cairo_set_dash(m_cr, dashed, 2, 0);
    else
        cairo_set_dash(m_cr, nullptr, 0, 0);
    cairo_stroke(m_cr);
    cairo_set_dash(m_cr, nullptr, 0, 0);

    double x = b.x + M::padding, y = b.y + M::padding + 9;
    m_text.use(M::titleSize, Weight::Bold);
    useColour(c.title);
    // The channel comes from the message and not from the kind, so a hint posted on the wall still
    // reads "wall".
    const char* channel = n.kind == NodeKind::Pause ? "pause" : n.message->wall ? "wall" : "chat";
    double channelWidth = m_text.width(channel);
    cairo_move_to(m_cr, x, y);
    // The channel word is measured first and its width kept free, with 8 units between, so a long
    // title is shortened before it runs into it.
    cairo_show_text(m_cr, m_text.fit(n.title, b.w - 2 * M::padding - channelWidth - 8).c_str());
    useColour(c.title, 0.6);
    cairo_move_to(m_cr, b.x + b.w - M::padding - channelWidth, y);
    cairo_show_text(m_cr, channel);
    m_text.use(M::textSize);
    useColour(kInk);
    for (const std::string& line : b.lines) {
        y += M::lineHeight;
        cairo_move_to(m_cr, x, y);
        cairo_show_text(m_cr, line.c_str());
    }
    // For a card with two text lines the title's baseline is 17 below the top, the lines are at 31
    // and 45, and the badge rows start at 51 and 69.
    y += 6;
    for (const auto& row : m_layout.markRows[index]) {
        double bx = x;
        for (const std::string& mark : row)
            bx += paintBadge(mark, bx, y) + 4;
        y += M::markHeight + 3;
    }
    // The fade has to be lifted here, or the following arc labels would inherit it from the last
    // card.
    m_fade = 1.0;
}

} // namespace qh::storygraph
