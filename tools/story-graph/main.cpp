// quietholm-story-graph: draws a story as a graph, one lane per character.

#include "GraphRender.h"
#include "StoryGraph.h"
#include "StoryLoader.h"
#include "TextBox.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The caller picks the stream: stdout for requested help, stderr after a bad command line. Keep
// the exit statuses listed here in step with the returns in main.
void usage(FILE* out)
{
    std::fprintf(out,
        "usage: quietholm-story-graph --content DIR --out FILE [--title TEXT] [--scale S]\n"
        "\n"
        "Draws the story in DIR (the folder holding GameData/) as a graph: one lane per\n"
        "character, its messages as cards in story order, the gaps between them as long\n"
        "as their waits, arrows for every jump, option, answer and hint, and the flags\n"
        "that open characters and gates. Messages no player can reach are faded.\n"
        "\n"
        "  --content DIR  the story folder\n"
        "  --out FILE     the picture: FILE.png (through cairo) or FILE.svg\n"
        "  --title TEXT   the heading (default \"Story graph\")\n"
        "  --scale S      PNG pixels per unit, e.g. 2 for a sharper picture (default 1)\n"
        "  -h, --help     this text\n"
        "\n"
        "exit status: 0 written, 1 the story or the file could not be used, 2 bad arguments\n");
}

} // namespace

// Arguments and the picture's extension are checked before the story is loaded, so a bad command
// line returns 2 without reading any content.
int main(int argc, char** argv)
{
    using namespace qh;
    std::filesystem::path content, out;
    storygraph::RenderOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that lacks its value matches no branch and ends as an unknown option. The next
        // argument is taken as the value whatever it looks like: "--title --scale" sets the title
        // to "--scale".
        bool hasValue = i + 1 < argc;
        if (arg == "--content" && hasValue) {
            content = argv[++i];
        } else if (arg == "--out" && hasValue) {
            out = argv[++i];
        } else if (arg == "--title" && hasValue) {
            options.title = argv[++i];
        } else if (arg == "--scale" && hasValue) {
            char* end = nullptr;
            options.scale = std::strtod(argv[++i], &end);
            // A nonzero *end means trailing text, so "2x" is refused. The range test is negated so
            // that NaN, which fails both comparisons, is refused too.
            if (!end || *end || !(options.scale >= 0.25 && options.scale <= 8)) {
                std::fprintf(stderr, "quietholm-story-graph: --scale takes a number from 0.25 to 8\n");
                return 2;
            }
        } else if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "quietholm-story-graph: unknown option %s\n\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (content.empty() || out.empty()) {
        usage(stderr);
        return 2;
    }
    storygraph::ImageFormat format;
    if (!storygraph::formatFor(out, format)) {
        std::fprintf(stderr, "quietholm-story-graph: %s: the picture must end in .png or .svg\n", out.string().c_str());
        return 2;
    }
    // The report is kept apart from the temporary loader, so its error count can still be read
    // after load() returns.
    storycheck::ProblemReport problems;
    std::optional<storycheck::Story> story = storycheck::StoryLoader(content, problems).load();
    if (!story) {
        std::fprintf(stderr, "quietholm-story-graph: %s has no usable scenario list; run quietholm-story-check %s\n", content.string().c_str(),
            content.string().c_str());
        return 1;
    }
    // Errors alone don't stop the drawing; only a missing story does.
    if (problems.errorCount() > 0)
        std::fprintf(stderr, "quietholm-story-graph: the story has %zu errors; the graph shows it as the game would read it"
                             " (quietholm-story-check %s lists them)\n",
            problems.errorCount(), content.string().c_str());
    // Lanes and nodes hold plain pointers to characters and messages, so story must stay alive and
    // unchanged while the graph is in use.
    storygraph::StoryGraph graph = storygraph::StoryGraph::build(*story);
    size_t reached = 0;
    // reachable counts as 1 or 0, so the sum is the number of reachable messages.
    for (const auto& n : graph.nodes)
        reached += n.reachable;
    options.contentDir = content;
    // The same summary serves as the picture's subtitle and as the closing line on stdout.
    options.subtitle = std::to_string(graph.lanes.size()) + " characters \u00B7 " + std::to_string(graph.nodes.size()) + " messages \u00B7 "
        + std::to_string(reached) + " reachable \u00B7 " + std::to_string(graph.edges.size()) + " links";
    std::string why;
    bool written = storygraph::renderGraph(graph, out, format, options, why);
    // Runs once drawing is over and before the result is tested, so a failed write frees the
    // caches as well.
    storygraph::releaseFontCaches();
    if (!written) {
        std::fprintf(stderr, "quietholm-story-graph: cannot write %s: %s\n", out.string().c_str(), why.c_str());
        return 1;
    }
    std::printf("wrote %s: %s\n", out.string().c_str(), options.subtitle.c_str());
    return 0;
}
