// quietholm-story-check: checks a story folder (scenario list, scenario files, photo heights,
// crowd commenters, credits, artwork manifest) and prints one line per problem.

#include "StoryChecker.h"
#include "StoryFlow.h"

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void usage()
{
    std::fprintf(stderr,
        "usage: quietholm-story-check [--strict] [--quiet] [--art FILE] CONTENT_DIR\n"
        "  CONTENT_DIR  the folder holding GameData/ (and GameImages/, art/)\n"
        "  --art FILE   the artwork manifest (default CONTENT_DIR/art/story-art.json)\n"
        "  --strict     warnings count as problems too\n"
        "  --quiet      print only the problems, no summary\n"
        "  --reach      also print the flags and message counts the player can reach\n"
        "exit status: 0 no problems, 1 problems found, 2 bad arguments\n");
}

} // namespace

int main(int argc, char** argv)
{
    qh::storycheck::CheckOptions options;
    bool strict = false;
    bool quiet = false;
    bool reach = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--strict") {
            strict = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--reach") {
            reach = true;
        } else if (arg == "--art" && i + 1 < argc) {
            options.artManifest = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (!arg.empty() && arg[0] != '-' && options.contentDir.empty()) {
            options.contentDir = arg;
        } else {
            usage();
            return 2;
        }
    }
    if (options.contentDir.empty()) {
        usage();
        return 2;
    }
    qh::storycheck::CheckResult result = qh::storycheck::checkStory(options);
    std::vector<qh::storycheck::Problem> problems = result.report.problems();
    std::stable_sort(problems.begin(), problems.end(), [](const auto& a, const auto& b) { return a.file < b.file; });
    for (const auto& p : problems)
        std::printf("%s\n", p.format().c_str());
    if (reach && result.story) {
        qh::storycheck::ProblemReport scratch;
        qh::storycheck::StoryFlow flow(*result.story, scratch);
        for (auto sharing : {qh::storycheck::Sharing::Never, qh::storycheck::Sharing::Allowed}) {
            qh::storycheck::Reachable r = flow.explore(sharing);
            std::string flags;
            for (int f : r.flags)
                flags += (flags.empty() ? "" : " ") + std::to_string(f);
            std::printf("reach (%s): %zu characters open, %zu of %zu messages deliverable; flags: %s\n",
                sharing == qh::storycheck::Sharing::Never ? "without sharing" : "with sharing", r.opened.size(),
                r.delivered.size(), result.story->messageCount(), flags.c_str());
        }
    }
    size_t errors = result.report.errorCount();
    size_t warnings = result.report.warningCount();
    if (!quiet) {
        size_t characters = result.story ? result.story->characters.size() : 0;
        size_t messages = result.story ? result.story->messageCount() : 0;
        std::printf("story-check: %zu characters, %zu messages, %zu errors, %zu warnings\n", characters, messages, errors, warnings);
    }
    return errors > 0 || (strict && warnings > 0) ? 1 : 0;
}
