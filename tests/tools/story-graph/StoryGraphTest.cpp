/*
 * Builds one small story, turns it into a graph and checks three stages: the edges and marks of
 * the graph, the geometry of its layout, and the image files the command-line tool writes. Each
 * test calls load(), which writes the story content to disk, loads it back and builds the graph
 * from it. Nodes are looked up by their message text, so a text used in a check has to be unique
 * in the story. The last part registers a clean-up that runs once after all tests.
 */
#include "content/StoryFixture.h"

#include "GraphLayout.h"
#include "GraphRender.h"
#include "StoryGraph.h"
#include "StoryLoader.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace qh::storygraph::test {
namespace {

using storycheck::test::StoryFixture;

// Mira offers two options, then a riddle with a right and a wrong way; one wait is long; her last
// message can never be reached; the tutorial's last message waits for a flag Mira sets.
const char* const kMira = R"({
  "profile": {"name": "Mira", "scenario": "mira", "cidx": 1, "proficon": "mira.png", "chf": 1, "fg": [109], "wait": 10},
  "body": [
    {"idx": 0, "message": "Pick one.", "select": [{"reply": "Left", "label": "left", "time": 5}, {"reply": "Right", "label": "right"}]},
    {"idx": 1, "label": "left", "message": "Left it is.", "wait": 5},
    {"idx": 2, "message": "Riddle?", "dinput": ["moon"], "dinputnum": 2, "dilabel": "won", "dilabel2": "lost"},
    {"idx": 3, "label": "right", "message": "Right it is.", "wait": 3600},
    {"idx": 4, "label": "lost", "message": "Too bad.", "labelno": 20, "wait": 1},
    {"idx": 5, "label": "won", "labelno": 110, "message": "The end.", "end": 1},
    {"idx": 6, "message": "Nobody gets here.", "end": 1}
  ]
})";

// The parts are filled in place and handed out by pointer, so story and graph keep the addresses
// they had when the graph was built.
struct Loaded {
    StoryFixture fixture;
    storycheck::Story story;
    StoryGraph graph;
};

// The order matters: Mira's scenario and the extra tutorial message must be in the fixture before
// write(), because the loader reads what write() produced and the graph is built from the loaded
// story.
std::unique_ptr<Loaded> load()
{
    auto out = std::make_unique<Loaded>();
    out->fixture.setFile("GameData/mira.scro", kMira);
    // This message needs flag 20, which Mira's "Too bad." sets through its labelno. That ties the
    // two lanes together and gives the Gate edge checked below. picojson keeps numbers as doubles,
    // hence 7.0 and 20.0.
    picojson::object gated;
    gated["idx"] = picojson::value(7.0);
    gated["message"] = picojson::value(std::string("Mira lost."));
    gated["lfgcon"] = picojson::value(1.0);
    gated["lfg"] = picojson::value(picojson::array{picojson::value(20.0)});
    gated["end"] = picojson::value(1.0);
    out->fixture.body("Tutorial").push_back(picojson::value(gated));
    storycheck::ProblemReport problems;
    out->story = *storycheck::StoryLoader(out->fixture.write(), problems).load();
    out->graph = StoryGraph::build(out->story);
    return out;
}

// Linear search in which the first match wins. An unknown text records a failure but still returns
// 0, so the caller goes on with the first node; a fatal ASSERT cannot be used in a function that
// returns a value.
size_t nodeWithText(const StoryGraph& g, const std::string& text)
{
    for (size_t i = 0; i < g.nodes.size(); ++i) {
        if (g.nodes[i].text == text)
            return i;
    }
    ADD_FAILURE() << "no node " << text;
    return 0;
}

// Direction and kind must both match, since two messages can be linked in more than one way. Null
// means there is no such edge, which one check below expects. The pointer leads into g.edges and
// lasts no longer than the graph.
const GraphEdge* edgeBetween(const StoryGraph& g, const std::string& from, const std::string& to, EdgeKind kind)
{
    size_t a = nodeWithText(g, from), b = nodeWithText(g, to);
    for (const GraphEdge& e : g.edges) {
        if (e.from == a && e.to == b && e.kind == kind)
            return &e;
    }
    return nullptr;
}

TEST(StoryGraph, EdgesCarryOptionsAnswersWaitsAndFlags)
{
    auto s = load();
    const StoryGraph& g = s->graph;
    // The count is asserted because the next line indexes lanes[1]. That lane is Mira's: fg 109
    // and wait 10 in her profile give the text.
    ASSERT_EQ(g.lanes.size(), 2u);
    EXPECT_EQ(g.lanes[1].opensText, "opens on flag 109, then 10 s");
    struct Case {
        const char* from;
        const char* to;
        EdgeKind kind;
        const char* label;
        int delay;
    };
    // Delays are in seconds. "Left" has time 5, so its edge has delay 5, while "Right" has no time
    // and gets 0. A wait belongs to the message it follows: 3600 on "Right it is." labels the edge
    // to the next message "1 h". The wrong answer shows ×2 from dinputnum 2. A gate has no known
    // duration, so its delay is -1.
    const Case cases[] = {
        {"Pick one.", "Left it is.", EdgeKind::Option, "\u201CLeft\u201D", 5},
        {"Pick one.", "Right it is.", EdgeKind::Option, "\u201CRight\u201D", 0},
        {"Left it is.", "Riddle?", EdgeKind::Next, "5 s", 5},
        {"Riddle?", "The end.", EdgeKind::Correct, "\u2713 \u201Cmoon\u201D", 0},
        {"Riddle?", "Too bad.", EdgeKind::Wrong, "\u2717 wrong \u00D72", 0},
        {"Right it is.", "Too bad.", EdgeKind::Next, "1 h", 3600},
        {"Off you go.", "Pick one.", EdgeKind::Opens, "opens Mira", 10},
        {"Too bad.", "Mira lost.", EdgeKind::Gate, "flag 20", -1},
        {"Ready?", "Look at the wall.", EdgeKind::Option, "\u201CYes\u201D", 0},
        {"Ready?", "What colour is the door?", EdgeKind::Second, "also: \u201CYes\u201D", 2},
    };
    for (const Case& c : cases) {
        const GraphEdge* e = edgeBetween(g, c.from, c.to, c.kind);
        // Stops the test before the null pointer is used below; the streamed texts name the
        // failing row.
        ASSERT_NE(e, nullptr) << c.from << " -> " << c.to;
        EXPECT_EQ(e->label, c.label) << c.from << " -> " << c.to;
        EXPECT_EQ(e->delay, c.delay) << c.from << " -> " << c.to;
    }
    // A message that ends has no way on by itself.
    EXPECT_EQ(edgeBetween(g, "The end.", "Nobody gets here.", EdgeKind::Next), nullptr);

    const GraphNode& end = g.nodes[nodeWithText(g, "The end.")];
    // The marks are compared in order: labelno 110 comes first, then the end.
    EXPECT_EQ(end.marks, (std::vector<std::string>{"sets 110", "end"}));
    EXPECT_TRUE(end.reachable);
    // It follows the ending message and has no label that an option or answer could jump to.
    EXPECT_FALSE(g.nodes[nodeWithText(g, "Nobody gets here.")].reachable);
    const GraphNode& gated = g.nodes[nodeWithText(g, "Mira lost.")];
    EXPECT_TRUE(gated.gated);
    EXPECT_EQ(gated.marks.front(), "needs 20");
}

TEST(StoryGraph, LayoutDrawsWaitsAsDistanceAndGatesBelowTheirFlags)
{
    auto s = load();
    const StoryGraph& g = s->graph;
    // A single pixel is enough, because the surface only provides a cairo context for measuring
    // text. Both are destroyed after compute(), so text must not be used from there on; the layout
    // is still read.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    TextBox text(cr);
    GraphLayout layout = GraphLayout::compute(g, text);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);

    auto box = [&](const char* t) { return layout.nodes[nodeWithText(g, t)]; };
    // The empty space between the bottom of a and the top of b; y grows downwards, so a negative
    // value would mean an overlap.
    auto gapAfter = [&](const char* a, const char* b) { return box(b).y - (box(a).y + box(a).h); };
    EXPECT_GT(gapAfter("Right it is.", "Too bad."), gapAfter("Left it is.", "Riddle?") + 100) << "an hour must look longer than five seconds";
    EXPECT_GE(box("Mira lost.").y, box("Too bad.").y + box("Too bad.").h) << "a gated message comes below the message that sets its flag";
    EXPECT_GE(box("Pick one.").y, box("Off you go.").y + box("Off you go.").h) << "a character opens below the message that opens it";
    EXPECT_GT(box("Pick one.").x, box("Off you go.").x) << "lanes run in the order of the scenario list";
    for (const Lane& lane : g.lanes) {
        // Writing i + 1 < size() instead of i < size() - 1 keeps an empty lane from wrapping the
        // unsigned size. The 0.01 in the check allows for floating-point rounding.
        for (size_t i = 0; i + 1 < lane.nodes.size(); ++i) {
            const NodeBox& a = layout.nodes[lane.nodes[i]];
            const NodeBox& b = layout.nodes[lane.nodes[i + 1]];
            EXPECT_GE(b.y, a.y + a.h + Metrics::baseGap - 0.01) << "cards of one lane must not overlap";
        }
    }
    for (size_t i = 0; i < g.edges.size(); ++i) {
        // Routes run parallel to g.edges, so one index serves both.
        const EdgeRoute& r = layout.routes[i];
        if (r.style == RouteStyle::Arc) {
            EXPECT_GT(r.x, layout.nodes[g.edges[i].from].x + Metrics::nodeWidth) << "arcs run beside the cards";
        }
    }
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, which
// the size check in the tool test catches.
std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs the tool through the shell with its output discarded and returns its exit code, or -1 when
// it did not exit normally, for example after a signal. The arguments are pasted in as they are,
// so callers put quotes around paths.
int runTool(const std::string& arguments)
{
    std::string command = std::string("'") + QH_STORY_GRAPH_EXE + "' " + arguments + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The exit codes checked here are 0 for a written image, 2 for an extension the tool does not
// accept, and 1 when the content folder or the target folder does not exist.
TEST(StoryGraphTool, WritesPngAndSvgByExtension)
{
    auto s = load();
    std::filesystem::path dir = s->fixture.dir();
    std::string content = "--content '" + dir.string() + "'";
    ASSERT_EQ(runTool(content + " --out '" + (dir / "graph.png").string() + "'"), 0);
    std::string png = readBytes(dir / "graph.png");
    // A PNG starts with 8 signature bytes and 8 bytes of chunk length and type, then width at
    // offset 16 and height at offset 20, each 4 bytes. More than 24 bytes means both can be read.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Reads a big-endian number. Each byte goes through unsigned char first, because a negative
    // char would be sign-extended and spoil the higher bits.
    auto be32 = [&](size_t at) {
        return (static_cast<uint32_t>(static_cast<unsigned char>(png[at])) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16)
            | (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), static_cast<uint32_t>(Metrics::minimumWidth)) << "two lanes and the legend";
    EXPECT_GT(be32(20), 600u);

    ASSERT_EQ(runTool(content + " --out '" + (dir / "graph.svg").string() + "'"), 0);
    std::string svg = readBytes(dir / "graph.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);

    EXPECT_EQ(runTool(content + " --out '" + (dir / "graph.jpg").string() + "'"), 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "graph.jpg"));
    EXPECT_EQ(runTool("--content '" + (dir / "missing").string() + "' --out '" + (dir / "x.png").string() + "'"), 1);
    EXPECT_EQ(runTool(content + " --out '" + (dir / "no-such-folder" / "x.png").string() + "'"), 1);
}

// The layout test measures text with cairo; its font caches are released at the end.
class FontCaches : public ::testing::Environment {
public:
    void TearDown() override { releaseFontCaches(); }
};

// Registered during static initialisation, so before the tests run. GoogleTest takes ownership of
// the object and deletes it, and the variable exists only to make the call happen.
const ::testing::Environment* const kFontCaches = ::testing::AddGlobalTestEnvironment(new FontCaches);

} // namespace
} // namespace qh::storygraph::test
