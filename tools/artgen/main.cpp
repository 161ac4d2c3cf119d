// quietholm-artgen: draws all of the game's artwork into the content folders, or only one story
// folder's pictures into that folder (--story DIR).
#include "art/ArtGenerator.h"
#include "art/Canvas.h"
#include "BuildConfig.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

void usage()
{
    std::fprintf(stderr,
        "usage: quietholm-artgen [--source DIR] [--out DIR] [--fonts DIR] [--lang LANG]\n"
        "       quietholm-artgen --story DIR [--fonts DIR]\n"
        "  --source  project folder to read content/art/story-art.json and the server's start file from\n"
        "  --out     folder to write content/GameImages/, the banners and docs/art/ into (default: --source)\n"
        "  --story   a story folder: draws only the pictures its art/story-art.json lists, into its GameImages/\n"
        "  --fonts   folder holding the Liberation fonts\n"
        "  --lang    draw only the language layer's pictures (content/lang/LANG/GameImages/): the atlases\n"
        "            with the interface's labels and the story pictures whose texts are read, in LANG\n");
}

} // namespace

// Ends with 2 for wrong arguments, 1 for a missing font, an empty story result or a failed write,
// and 0 otherwise.
int main(int argc, char** argv)
{
    std::string source = qh::build::kSourceDir;
    std::string out;
    std::string lang;
    std::string story;
    for (int i = 1; i < argc; ++i) {
        // On a match it moves i on to the flag's value, and the loop's own step then passes it:
        // with --out at 1 and its folder at 2, the next round starts at 3. A flag that comes last
        // has no value, gives null here and ends in the usage text.
        auto value = [&](const char* flag) -> const char* {
            if (std::strcmp(argv[i], flag) != 0 || i + 1 >= argc)
                return nullptr;
            return argv[++i];
        };
        if (const char* v = value("--source"))
            source = v;
        else if (const char* v = value("--out"))
            out = v;
        else if (const char* v = value("--lang"))
            lang = v;
        else if (const char* v = value("--story"))
            story = v;
        else if (const char* v = value("--fonts"))
            qh::art::setFontDirectory(v);
        else {
            usage();
            return 2;
        }
    }
    if (!story.empty() && !std::filesystem::is_directory(story)) {
        std::fprintf(stderr, "quietholm-artgen: %s is not a folder\n", story.c_str());
        return 2;
    }
    if (out.empty())
        out = source;
    // Asked only after all arguments are read, since --fonts may stand anywhere among them, and
    // before anything is drawn.
    if (std::string missing = qh::art::missingFontFile(); !missing.empty()) {
        std::fprintf(stderr, "quietholm-artgen: font not found: %s\n", missing.c_str());
        return 1;
    }
    // A story folder takes precedence: --source, --out and --lang have no effect in this branch,
    // and the pictures go into the story folder itself.
    if (!story.empty()) {
        std::string error;
        auto files = qh::art::generateStoryPictures(story, error);
        // An empty list counts as failure, and error then carries the reason.
        if (files.empty()) {
            std::fprintf(stderr, "quietholm-artgen: %s\n", error.c_str());
            return 1;
        }
        bool ok = qh::art::writeOutputs(story, files);
        std::printf("quietholm-artgen: %zu story pictures into %s/GameImages\n", files.size(), story.c_str());
        return ok ? 0 : 1;
    }
    // The language becomes part of a folder path, so only letters, digits, '-' and '_' pass:
    // "pt-BR" is accepted, "../x" is not.
    bool validLang = !lang.empty() && lang.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") == std::string::npos;
    if (!lang.empty() && !validLang) {
        usage();
        return 2;
    }
    auto files = lang.empty() ? qh::art::generateAll({source}) : qh::art::generateLanguage({source}, lang);
    size_t total = 0;
    for (const auto& f : files)
        total += f.bytes.size();
    bool ok = qh::art::writeOutputs(out, files);
    std::printf("quietholm-artgen: %zu files, %zu bytes, into %s\n", files.size(), total, out.c_str());
    return ok ? 0 : 1;
}
