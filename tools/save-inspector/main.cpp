// quietholm-save: decodes a save folder to readable JSON, encodes it back, and checks a save
// against a content folder.

#include "ReadableJson.h"
#include "SaveCheck.h"
#include "SaveEncoder.h"
#include "SaveFolder.h"

#include "StoryLoader.h"

#include "platform/core/Log.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qh::saveinspector;
namespace fs = std::filesystem;

// The caller picks the stream: stdout when help was asked for, stderr when the arguments were
// missing.
void usage(FILE* out)
{
    std::fprintf(out,
        "usage: quietholm-save decode SAVE_DIR [--out FILE] [--backups]\n"
        "       quietholm-save encode FILE SAVE_DIR\n"
        "       quietholm-save check SAVE_DIR --content DIR [--strict]\n"
        "\n"
        "A save folder holds profile.svd and one <character>.svd per character (with .bak\n"
        "copies), scrambled with this build's key.\n"
        "\n"
        "  decode   prints the save as one readable JSON document (to FILE with --out);\n"
        "           --backups adds the .bak copies. Keys starting with // are notes.\n"
        "  encode   writes such a document back into SAVE_DIR, each file byte for byte as the\n"
        "           game writes it; a document decode made encodes to the same bytes.\n"
        "  check    compares the save with the story in DIR, as a content update would meet\n"
        "           it: entries whose messages are gone, armed messages that no longer exist,\n"
        "           flags no message sets, characters missing on either side.\n"
        "\n"
        "exit status: 0 done; 1 a file could not be read or written, or check found errors\n"
        "(with --strict, warnings too); 2 bad arguments\n");
}

// Returns the status for bad arguments, so main can return the call itself.
int bad(const std::string& text)
{
    std::fprintf(stderr, "quietholm-save: %s (see --help)\n", text.c_str());
    return 2;
}

// Reports how the save was read: completed from its journal as the game will, or as it is.
void tellHowRead(const LoadedSave& loaded)
{
    if (loaded.completed())
        std::fprintf(stderr, "quietholm-save: a save was cut short; shown completed from its journal, as the game loads it at its next start\n");
    else if (!loaded.problem().empty())
        std::fprintf(stderr, "quietholm-save: a save was cut short, but %s; the files are shown as they are\n", loaded.problem().c_str());
}

// Reads what it can: a file that fails is named on stderr and left out, the rest still go into the
// document, and the status becomes 1. Messages all go to stderr, so the document on stdout can be
// piped.
int decode(const fs::path& folder, const fs::path& outFile, Backups backups)
{
    LoadedSave loaded(folder);
    tellHowRead(loaded);
    // A reference into loaded, which may be its temporary copy, so loaded has to stay alive until
    // the last file is read.
    const fs::path& dir = loaded.dir();
    std::vector<std::string> names = SaveFolder::list(dir, backups);
    if (names.empty()) {
        std::fprintf(stderr, "quietholm-save: %s holds no save files\n", dir.string().c_str());
        return 1;
    }
    std::vector<SaveFile> files;
    int status = 0;
    for (const std::string& name : names) {
        SaveFile file;
        std::string why;
        if (!SaveFolder::read(dir, name, file, why)) {
            std::fprintf(stderr, "quietholm-save: %s: %s; left out\n", name.c_str(), why.c_str());
            status = 1;
            continue;
        }
        // Such a file still decodes, but encoding the document will not give back its present
        // bytes.
        if (!file.canonical)
            std::fprintf(stderr, "quietholm-save: %s: not written as the game writes it; encode writes it in the game's form\n", name.c_str());
        files.push_back(std::move(file));
    }
    std::string text = readableJson(files);
    // An empty path means --out was not given.
    if (outFile.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return status;
    }
    std::ofstream out(outFile, std::ios::binary);
    out << text;
    // The flush pushes buffered text out before success is reported, so a full disk is noticed
    // here and not lost in the stream's destructor.
    if (!out.flush()) {
        std::fprintf(stderr, "quietholm-save: cannot write %s\n", outFile.string().c_str());
        return 1;
    }
    std::fprintf(stderr, "quietholm-save: %zu files decoded into %s\n", files.size(), outFile.string().c_str());
    return status;
}

// Hands the document to SaveEncoder as raw bytes, read in binary so that nothing is translated on
// the way. Unlike decode and check it does not go through LoadedSave, because it writes to the
// folder itself and not to a copy.
int encode(const fs::path& document, const fs::path& dir)
{
    std::ifstream in(document, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "quietholm-save: cannot read %s\n", document.string().c_str());
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    SaveEncoder::Result result = SaveEncoder::encode(text.str(), dir);
    // Printed before the result is tested, so notes show even when encoding failed.
    for (const std::string& note : result.notes)
        std::fprintf(stderr, "quietholm-save: %s\n", note.c_str());
    if (!result.ok) {
        std::fprintf(stderr, "quietholm-save: %s: %s\n", document.string().c_str(), result.error.c_str());
        return 1;
    }
    std::fprintf(stderr, "quietholm-save: %zu files written into %s\n", result.written.size(), dir.string().c_str());
    return 0;
}

// Loads the story first, since without a scenario list there is nothing to compare with. Errors
// inside the story are only mentioned, and the check goes on with what was loaded.
int check(const fs::path& dir, const fs::path& content, bool strict)
{
    qh::storycheck::ProblemReport contentProblems;
    std::optional<qh::storycheck::Story> story = qh::storycheck::StoryLoader(content, contentProblems).load();
    if (!story) {
        std::fprintf(stderr, "quietholm-save: %s has no usable scenario list; run quietholm-story-check %s\n", content.string().c_str(),
            content.string().c_str());
        return 1;
    }
    if (contentProblems.errorCount() > 0)
        std::fprintf(stderr, "quietholm-save: the story has %zu errors (quietholm-story-check lists them); checking against it as it is\n",
            contentProblems.errorCount());
    LoadedSave loaded(dir);
    tellHowRead(loaded);
    // The checker holds a reference to the story, which must outlive it. It has its own copy of
    // the path, but the folder behind that path may be the temporary copy, so loaded must outlive
    // the run too.
    SaveCheck checker(*story, loaded.dir());
    std::vector<SaveProblem> problems = checker.run();
    size_t errors = 0, warnings = 0;
    for (const SaveProblem& p : problems) {
        std::printf("%s\n", p.format().c_str());
        // Each comparison adds 0 or 1. A Note is printed but counted in neither total, so it
        // cannot change the exit status.
        errors += p.severity == Finding::Error;
        warnings += p.severity == Finding::Warning;
    }
    std::printf("save-check: %s; %zu errors, %zu warnings\n", checker.summary().empty() ? "no profile" : checker.summary().c_str(), errors, warnings);
    // With no errors and two warnings the status is 0, or 1 under --strict; a single error gives 1
    // either way.
    return errors > 0 || (strict && warnings > 0) ? 1 : 0;
}

} // namespace

// Takes the command from the first argument, sorts the rest into options and positional arguments,
// and runs the command only if their number fits. The command's own result becomes the exit
// status; mistakes in the arguments give 2.
int main(int argc, char** argv)
{
    // The tool says in its own words what it could not read; the engine's log lines stay out.
    qh::setLogSink([](std::string_view) {});
    std::vector<std::string> args(argv + 1, argv + argc);
    // The comma prints the usage and then yields the status, all in one return.
    if (args.empty())
        return usage(stderr), 2;
    if (args[0] == "-h" || args[0] == "--help")
        return usage(stdout), 0;
    const std::string command = args[0];
    std::vector<std::string> positional;
    fs::path out, content;
    Backups backups = Backups::Skip;
    bool strict = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Each option is tied to its command, so "encode F DIR --strict" is refused as an unknown
        // option for encode. An --out or --content with nothing after it fails this test too and
        // ends in the same message.
        if (a == "--out" && i + 1 < args.size() && command == "decode")
            out = args[++i];
        else if (a == "--backups" && command == "decode")
            backups = Backups::Include;
        else if (a == "--content" && i + 1 < args.size() && command == "check")
            content = args[++i];
        else if (a == "--strict" && command == "check")
            strict = true;
        else if (!a.empty() && a[0] == '-')
            return bad("unknown option " + a + " for " + command);
        else
            positional.push_back(a);
    }
    if (command == "decode" && positional.size() == 1)
        return decode(positional[0], out, backups);
    if (command == "encode" && positional.size() == 2)
        return encode(positional[0], positional[1]);
    // --content is required: without it a check falls through to the wrong arguments message.
    if (command == "check" && positional.size() == 1 && !content.empty())
        return check(positional[0], content, strict);
    // Reached when nothing above ran, to tell an unknown command from a known one with the wrong
    // arguments. An unknown command followed by an option has already been refused in the loop,
    // for the option.
    if (command != "decode" && command != "encode" && command != "check")
        return bad("unknown command " + command);
    return bad("wrong arguments for " + command);
}
