// quietholm-story: plays a story script on a virtual clock with no screen.
//   quietholm-story --content DIR --data DIR [--now EPOCH] [--script FILE] [--transcript]

#include "StoryPlayer.h"

#include "platform/core/Clock.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

int usage(const char* problem)
{
    std::fprintf(stderr, "quietholm-story: %s\nusage: quietholm-story --content DIR --data DIR [--now EPOCH] [--script FILE] [--transcript]\n",
        problem);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    qh::story::StoryPlayer::Options options;
    options.start = qh::SystemClock().now();
    std::string scriptPath;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (argument == "--content" || argument == "--data" || argument == "--script" || argument == "--now") {
            const char* given = value();
            if (!given)
                return usage("an option is missing its value");
            if (argument == "--content") {
                options.contentDir = given;
            } else if (argument == "--data") {
                options.dataDir = given;
            } else if (argument == "--script") {
                scriptPath = given;
            } else {
                std::string_view text = given;
                auto result = std::from_chars(text.data(), text.data() + text.size(), options.start);
                if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
                    return usage("--now needs whole seconds since the epoch");
            }
        } else if (argument == "--transcript") {
            options.transcript = true;
        } else {
            return usage(("unknown option " + std::string(argument)).c_str());
        }
    }
    if (options.contentDir.empty() || options.dataDir.empty())
        return usage("--content and --data are required");

    std::ifstream file;
    if (!scriptPath.empty()) {
        file.open(scriptPath);
        if (!file)
            return usage(("cannot read the script " + scriptPath).c_str());
    }
    qh::story::StoryPlayer player(options);
    return player.run(scriptPath.empty() ? std::cin : file);
}
