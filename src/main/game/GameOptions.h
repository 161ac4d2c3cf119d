#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qh::game {

// The game's command line.
struct GameOptions {
    std::string dataDir; // writable directory; empty = the default
    std::string contentDir; // a story folder laid over the game's own content; empty = the game's own
    std::string lang; // a language layer (lang/<LANG>/) over each content folder; empty = none
    std::string serverUrl; // content server; empty = the build setting
    std::string graphUrl; // Graph endpoint; empty = <server>/graph/ when --server is given
    bool headless = false;
    float screenshotEvery = 0; // seconds of game time; 0 = none
    std::string screenshotDir;
    std::string scriptPath;
    std::optional<int64_t> now; // headless: the virtual clock's start
    double speed = 1; // story time runs this many times faster
    float runFor = 0; // headless without a script: seconds of game time, then quit
    bool untilFirstScreen = false; // quit once the first screen after start-up has drawn a frame
    bool noPlatform = false;
    bool noVideo = false;
    bool offline = false;
    bool software = false;
    bool help = false;
    bool watch = false; // reload the story when a file of the content folder changes
};

struct ParseResult {
    GameOptions options;
    std::string error; // empty when the line was understood
};

ParseResult parseGameOptions(const std::vector<std::string>& arguments);
// The --help text.
std::string gameUsage();

} // namespace qh::game
