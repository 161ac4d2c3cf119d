/*
 * Moves a story's texts out to one JSON file, or a translation back in, as the first argument
 * asks. The rest of the command line is read as option and value pairs into four strings; each
 * action then checks the ones it needs and leaves the real work to extractStrings and
 * stringsDocument, or to mergeStrings. The exit status is 0 for success, 1 for a refused
 * translation and 2 for a bad argument, a failed extraction or a file that cannot be opened or
 * written.
 */
#include "StringsCommand.h"

#include "StoryStrings.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace qh::story {

namespace {

const char* const kUsage = R"(usage: quietholm-story strings extract --content DIR --out FILE
       quietholm-story strings merge --content DIR --lang LANG --in FILE

  extract   writes every text a player reads (posts, messages, options, crowd comments, names,
            profile texts, hints, captions, credits and the texts drawn into pictures) as one
            JSON document, each with a stable id and where it shows
  merge     writes the translated story into DIR/lang/LANG/, which the game and the tools read
            with --lang LANG; a translation that lacks an id, has one too many, breaks a limit
            or loses a placeholder is refused, with the id, and nothing is written
)";

int fail(const std::string& problem)
{
    std::fprintf(stderr, "quietholm-story strings: %s\n", problem.c_str());
    return 2;
}

} // namespace

int StringsCommand::run(const std::vector<std::string>& args)
{
    // Help that was asked for goes to stdout with status 0; a call without arguments gets the same
    // text on stderr with status 2.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const std::string& action = args[0];
    std::string content, out, in, lang;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string* target = a == "--content" ? &content : a == "--out" ? &out : a == "--in" ? &in : a == "--lang" ? &lang : nullptr;
        // The next argument is taken as the value whatever it looks like, so "--out --in" sets out
        // to "--in". A repeated option keeps its last value.
        if (!target || i + 1 >= args.size())
            return fail(target ? a + " needs a value" : "unknown option " + a + " (see strings --help)");
        *target = args[++i];
    }
    if (content.empty())
        return fail("--content DIR is required");

    if (action == "extract") {
        if (out.empty())
            return fail("extract needs --out FILE");
        // Extraction comes before the output file is opened, because opening truncates it: a story
        // that fails to extract leaves an earlier file as it was.
        StoryStrings strings = extractStrings(content);
        if (!strings.error.empty())
            return fail(strings.error);
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        file << stringsDocument(strings);
        // Closing flushes the buffer, so the one test below catches a failed open, a failed write
        // and a full disk alike.
        file.close();
        if (!file)
            return fail("cannot write " + out);
        std::printf("%zu texts written to %s\n", strings.strings.size(), out.c_str());
        return 0;
    }
    if (action == "merge") {
        if (in.empty() || lang.empty())
            return fail("merge needs --lang LANG and --in FILE");
        std::ifstream file(in, std::ios::binary);
        if (!file)
            return fail("cannot read " + in);
        std::ostringstream text;
        // An empty input file sets the fail state of text but leaves its string empty, so
        // mergeStrings still gets to judge it.
        text << file.rdbuf();
        std::vector<std::string> written;
        std::vector<std::string> problems = mergeStrings(content, lang, text.str(), written);
        for (const std::string& p : problems)
            std::fprintf(stderr, "quietholm-story strings: %s\n", p.c_str());
        if (!problems.empty()) {
            std::fprintf(stderr, "quietholm-story strings: translation refused (%zu problems); nothing written\n", problems.size());
            return 1;
        }
        std::printf("%zu files written into the language layer %s\n", written.size(), lang.c_str());
        return 0;
    }
    return fail("unknown strings action " + action + " (extract or merge)");
}

} // namespace qh::story
