#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qh::story {

// The command line of the story player.
struct PlayerOptions {
    enum class Transcript { Shown, Hidden };
    enum class Mode { Script, Interactive, ScriptThenInteractive };
    enum class Actions { AsScreens, Any };

    std::string contentDir;
    std::string lang; // a language layer of the content folder; empty for none
    // "" plays on a fresh save in a temporary folder that is removed at the end.
    std::string dataDir;
    std::optional<int32_t> start;
    // "" reads the script from standard input.
    std::string scriptPath;
    Mode mode = Mode::Script;
    Transcript transcript = Transcript::Shown;
    // -1: the terminal's width when the output is one, else no wrapping.
    int width = -1;
    bool verbose = false;
    std::string logFile;
    bool strict = false;
    Actions actions = Actions::AsScreens;
    std::string timezone;

    // Reads argv (without the program name). On failure error holds the message; with --help
    // help is set and nothing else is checked.
    static std::optional<PlayerOptions> parse(const std::vector<std::string>& args, std::string& error, bool& help);
    // The whole --help text: options, commands, expectations, exit statuses.
    static std::string helpText();
};

} // namespace qh::story
