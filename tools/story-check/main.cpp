// quietholm-story-check: checks a story folder (scenario list, scenario files, photo heights,
// crowd commenters, credits, artwork manifest) and prints one line per problem.

#include "LanguageView.h"
#include "ProblemCodes.h"
#include "ProblemFixes.h"
#include "StoryChecker.h"
#include "StoryFlow.h"
#include "StoryLoader.h"

#include "BuildConfig.h"

#include "platform/bridge/RecordingBridge.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace qh::storycheck;

// The caller picks the stream: requested help goes to stdout, while a call that is wrong prints
// the same text to stderr ahead of exit status 2.
void usage(FILE* out)
{
    std::fprintf(out,
        "usage: quietholm-story-check [options] [--content] CONTENT_DIR\n"
        "       quietholm-story-check --explain CODE | --codes\n"
        "\n"
        "Checks a story folder and prints one line per problem:\n"
        "  FILE:LINE:COLUMN: error|warning|note: WHERE: what is wrong [code]\n"
        "Root causes come first; a file that cannot be read is reported once; what follows\n"
        "from one fault (messages it cuts off, gates it keeps shut) is indented under it.\n"
        "\n"
        "  CONTENT_DIR    the story folder holding GameData/ (and GameImages/, art/); what it\n"
        "                 lacks (the interface images, the crowd icons) the game's own content gives\n"
        "  --content DIR  the same as CONTENT_DIR\n"
        "  --game DIR     the game's own content (default: the one this checker was built with)\n"
        "  --art FILE     the artwork manifest (default CONTENT_DIR/art/story-art.json)\n"
        "  --lang LANG    check the story as played with its language layer CONTENT_DIR/lang/LANG/\n"
        "  --strict       warnings count as problems too\n"
        "  --quiet        print only the problems, no summary\n"
        "  --context      show each problem's line of the file with a caret under the place\n"
        "  --json         print the problems as one JSON array (for editors and scripts)\n"
        "  --reach        also print the flags and message counts the player can reach\n"
        "  --explain CODE print what a problem code means and how to fix it\n"
        "  --codes        list every problem code with its severity\n"
        "  -h, --help     this text\n"
        "\n"
        "Every code is explained, with an example, in docs/STORY-CHECK.md.\n"
        "exit status: 0 no problems, 1 problems found, 2 bad arguments\n");
}

// The returned text already carries its surrounding quotes, which is why printJson leaves them out
// around file, where and message.
std::string jsonString(const std::string& text)
{
    std::string out;
    qh::appendJsonString(out, text);
    return out;
}

// The separator is written before every element but the first, so no trailing comma appears. An
// empty list prints as [] on one line; otherwise the closing bracket gets its own line.
void printJson(const std::vector<Problem>& problems)
{
    std::printf("[");
    for (size_t i = 0; i < problems.size(); ++i) {
        const Problem& p = problems[i];
        // A negative cause means the problem follows from no other, and the key is then left out
        // rather than written as null. The fragment brings its own leading comma, so it must stay
        // last in the object.
        std::string cause = p.cause >= 0 ? ", \"cause\": " + std::to_string(p.cause) : "";
        std::printf("%s\n  {\"file\": %s, \"line\": %u, \"column\": %u, \"severity\": \"%s\", \"code\": \"%s\", \"where\": %s, \"message\": %s%s}",
            i ? "," : "", jsonString(p.file).c_str(), p.pos.line, p.pos.column, severityName(p.severity),
            std::string(codeInfo(p.code).name).c_str(), jsonString(p.where).c_str(), jsonString(p.text).c_str(), cause.c_str());
    }
    std::printf("%s]\n", problems.empty() ? "" : "\n");
}

// The problem's line with a caret under its column, as compilers show it.
void printContext(const Problem& p, const std::filesystem::path& contentDir, std::map<std::string, std::unique_ptr<SourceText>>& files)
{
    // A problem without a known position has no line to show, so only its message is printed.
    if (!p.pos.known())
        return;
    // Indexing the map creates an empty pointer on first use, and the reference lets the block
    // below fill that same entry. Each file is thus read once, however many problems it has.
    auto& source = files[p.file];
    if (!source) {
        // A file that can't be read is cached as empty text, so the read isn't tried again for its
        // next problem.
        std::optional<std::string> bytes = readWholeFile(contentDir / p.file);
        source = std::make_unique<SourceText>(p.file, bytes.value_or(""));
    }
    std::string_view line = source->line(p.pos.line);
    if (line.empty())
        return;
    std::string caret;
    // Columns count from 1 and count characters, not bytes. For the line "é: x" and column 4, the
    // two bytes of é add one space, the colon and the blank one each, and the caret lands under x
    // after three spaces.
    uint32_t column = 1;
    for (size_t i = 0; i < line.size() && column < p.pos.column; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        // UTF-8 continuation bytes have the form 10xxxxxx; they belong to a character already
        // counted, so they add neither padding nor a column.
        if ((c & 0xC0) == 0x80)
            continue;
        // Tabs are copied as tabs so that the caret line expands exactly like the source line
        // above it, whatever the terminal's tab width.
        caret += c == '\t' ? '\t' : ' ';
        ++column;
    }
    // The view need not end in a null byte, so its length is passed along with the pointer.
    std::printf("  %.*s\n  %s^\n", static_cast<int>(line.size()), line.data(), caret.c_str());
}

// Returns the process's exit status: 0 when the code exists, 2 when it doesn't, the same as for
// other bad arguments.
int explain(const std::string& name)
{
    const CodeInfo* info = findCode(name);
    if (!info) {
        std::fprintf(stderr, "quietholm-story-check: no problem code \"%s\" (see --codes)\n", name.c_str());
        return 2;
    }
    const CodeFix& fix = codeFix(info->code);
    // Indents an example by four spaces, adding them again after every line break so that examples
    // of several lines stay aligned.
    auto indented = [](std::string_view text) {
        std::string out = "    ";
        for (char c : text)
            out += c == '\n' ? std::string("\n    ") : std::string(1, c);
        return out;
    };
    std::printf("%s (%s): %s.\n\nHow to fix it: %s\n\nBefore:\n%s\nAfter:\n%s\n\nMore, with the line the checker prints: docs/STORY-CHECK.md#%s\n",
        std::string(info->name).c_str(), severityName(info->severity), std::string(info->summary).c_str(), std::string(fix.fix).c_str(),
        indented(fix.before).c_str(), indented(fix.after).c_str(), std::string(info->name).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    CheckOptions options;
    options.gameContentDir = std::string(qh::build::kSourceDir) + "/content";
    bool strict = false, quiet = false, reach = false, context = false, json = false;
    std::string lang;
    // Options that take a value are matched only if another argument follows. A trailing "--game"
    // therefore falls through to the last branch and ends with status 2.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--strict") {
            strict = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--reach") {
            reach = true;
        } else if (arg == "--context") {
            context = true;
        } else if (arg == "--json") {
            // The folder may be given once, by option or by position; a second one fails the empty
            // test and is rejected as an unknown option.
            json = true;
        } else if (arg == "--content" && i + 1 < argc && options.contentDir.empty()) {
            options.contentDir = argv[++i];
        } else if (arg == "--game" && i + 1 < argc) {
            options.gameContentDir = argv[++i];
        } else if (arg == "--art" && i + 1 < argc) {
            options.artManifest = argv[++i];
        } else if (arg == "--lang" && i + 1 < argc) {
            lang = argv[++i];
        } else if (arg == "--explain" && i + 1 < argc) {
            // This, --codes and --help end the run at once, so arguments after them are never
            // looked at and no folder is needed.
            return explain(argv[++i]);
        } else if (arg == "--codes") {
            for (const CodeInfo& info : allCodes())
                std::printf("%-24s %-8s %s\n", std::string(info.name).c_str(), severityName(info.severity), std::string(info.summary).c_str());
            return 0;
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (!arg.empty() && arg[0] != '-' && options.contentDir.empty()) {
            options.contentDir = arg;
        } else {
            std::fprintf(stderr, "quietholm-story-check: unknown option %s\n\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (options.contentDir.empty()) {
        usage(stderr);
        return 2;
    }
    // With an error code passed in, a missing or unreadable path gives false instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(options.contentDir, ec)) {
        std::fprintf(stderr, "quietholm-story-check: %s is not a folder\n", options.contentDir.string().c_str());
        return 2;
    }
    // Kept because contentDir may be redirected to the language view below, while printContext
    // must still read the files that the reported names refer to.
    const std::filesystem::path sourceDir = options.contentDir;
    std::unique_ptr<LanguageView> view;
    if (!lang.empty()) {
        view = std::make_unique<LanguageView>(options.contentDir, lang);
        std::string error;
        if (!view->ready(error)) {
            std::fprintf(stderr, "quietholm-story-check: %s\n", error.c_str());
            return 2;
        }
        // The default manifest has to be fixed before contentDir changes, or it would be looked
        // for under the view's root instead of the folder the user named.
        if (options.artManifest.empty())
            options.artManifest = options.contentDir / "art" / "story-art.json";
        options.contentDir = view->root();
    }
    CheckResult result = checkStory(options);
    // This is a separate list, so renaming files in it leaves the report, and the counts taken
    // from it later, untouched.
    std::vector<Problem> problems = result.report.sorted();
    if (view) {
        // Problems found through the view are renamed to their source files before anything is
        // printed, so JSON, plain lines and context all agree.
        for (Problem& p : problems)
            p.file = view->sourceName(p.file);
    }
    if (json) {
        printJson(problems);
    } else {
        std::map<std::string, std::unique_ptr<SourceText>> files;
        for (const Problem& p : problems) {
            // A consequence is indented under the root cause it follows from.
            std::printf("%s%s\n", p.cause >= 0 ? "    " : "", p.format().c_str());
            if (context)
                printContext(p, sourceDir, files);
        }
    }
    // Skipped under --json, since extra lines would break the single array, but not under --quiet.
    if (reach && result.story && !json) {
        // The flow needs a report to write to; a throwaway one keeps its findings out of the error
        // and warning counts below.
        ProblemReport scratch;
        StoryFlow flow(*result.story, scratch);
        for (auto sharing : {Sharing::Never, Sharing::Allowed}) {
            Reachable r = flow.explore(sharing);
            std::string flags;
            for (int f : r.flags)
                flags += (flags.empty() ? "" : " ") + std::to_string(f);
            std::printf("reach (%s): %zu characters open, %zu of %zu messages deliverable; flags: %s\n",
                sharing == Sharing::Never ? "without sharing" : "with sharing", r.opened.size(), r.delivered.size(),
                result.story->messageCount(), flags.c_str());
        }
    }
    size_t errors = result.report.errorCount();
    size_t warnings = result.report.warningCount();
    if (!quiet && !json) {
        size_t characters = result.story ? result.story->characters.size() : 0;
        size_t messages = result.story ? result.story->messageCount() : 0;
        std::printf("story-check: %zu characters, %zu messages, %zu errors, %zu warnings\n", characters, messages, errors, warnings);
    }
    // Notes never affect the status. With no errors and three warnings the result is 0, or 1 under
    // --strict; --quiet and --json change only what is printed.
    return errors > 0 || (strict && warnings > 0) ? 1 : 0;
}
