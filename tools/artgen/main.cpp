// quietholm-artgen: draws all of the game's artwork into the content folders.
#include "ArtGenerator.h"
#include "Canvas.h"
#include "BuildConfig.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void usage()
{
    std::fprintf(stderr,
        "usage: quietholm-artgen [--source DIR] [--out DIR] [--fonts DIR]\n"
        "  --source  project folder to read content/art/story-art.json and the server's start file from\n"
        "  --out     folder to write content/GameImages/, the banners and docs/art/ into (default: --source)\n"
        "  --fonts   folder holding the Liberation fonts\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::string source = qh::build::kSourceDir;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        // Matches only when another argument follows, and steps i onto it so the loop does not
        // read the value as a flag. A trailing "--out" therefore matches nothing and ends in the
        // usage text with exit code 2.
        auto value = [&](const char* flag) -> const char* {
            if (std::strcmp(argv[i], flag) != 0 || i + 1 >= argc)
                return nullptr;
            return argv[++i];
        };
        if (const char* v = value("--source"))
            source = v;
        else if (const char* v = value("--out"))
            out = v;
        else if (const char* v = value("--fonts"))
            qh::art::setFontDirectory(v);
        else {
            usage();
            return 2;
        }
    }
    // Filled in after the whole command line is read, so --out and --source may come in either
    // order.
    if (out.empty())
        out = source;
    // Checked after --fonts has taken effect and before any drawing starts.
    if (std::string missing = qh::art::missingFontFile(); !missing.empty()) {
        std::fprintf(stderr, "quietholm-artgen: font not found: %s\n", missing.c_str());
        return 1;
    }
    auto files = qh::art::generateAll({source});
    size_t total = 0;
    for (const auto& f : files)
        total += f.bytes.size();
    bool ok = qh::art::writeOutputs(out, files);
    std::printf("quietholm-artgen: %zu files, %zu bytes, into %s\n", files.size(), total, out.c_str());
    // The totals are printed even when writing failed; only the exit code tells the two apart.
    return ok ? 0 : 1;
}
