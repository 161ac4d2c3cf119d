// quietholm-story: plays a story headless on a virtual clock (a script, or commands at a
// prompt), or explores every branch of it ("quietholm-story explore"). --help tells all.

#include "ExploreCommand.h"
#include "LineEditor.h"
#include "LiveCommands.h"
#include "StoryWatch.h"
#include "PlayerOptions.h"
#include "SimulateCommand.h"
#include "StoryEnvironment.h"
#include "StoryPlayer.h"
#include "StringsCommand.h"
#include "LoadProblems.h"
#include "NewStory.h"
#include "TryCommand.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int usage(const std::string& problem)
{
    std::fprintf(stderr, "quietholm-story: %s\n", problem.c_str());
    return 2;
}

// Plays one story from start to finish: options, script file, story folder, then the player.
// Failures before the player exists return 2; after that the status comes from finish, unless the
// script itself fails.
int play(const std::vector<std::string>& args)
{
    using qh::story::PlayerOptions;
    std::string error;
    bool help = false;
    std::optional<PlayerOptions> options = PlayerOptions::parse(args, error, help);
    // Help is tested before options, so a request for help is answered whether or not parse
    // returned any options.
    if (help) {
        std::fputs(PlayerOptions::helpText().c_str(), stdout);
        return 0;
    }
    if (!options)
        return usage(error);
    // With no script named and a terminal on stdin, the prompt is used instead of waiting for a
    // script. Piped input stays in script mode, and so does an explicit "-", even at a terminal.
    if (options->scriptPath.empty() && options->mode == PlayerOptions::Mode::Script && ::isatty(STDIN_FILENO))
        options->mode = PlayerOptions::Mode::Interactive;

    std::ifstream file;
    const bool fromFile = !options->scriptPath.empty() && options->scriptPath != "-";
    // The script is opened before the story is set up, so a wrong path is reported at once. Both
    // an empty path and "-" mean stdin.
    if (fromFile) {
        file.open(options->scriptPath);
        if (!file)
            return usage("cannot read the script " + options->scriptPath);
    }
    qh::story::StoryEnvironment environment(options->contentDir, options->dataDir, options->lang);
    if (!environment.ready(error))
        return usage(error);
    if (!qh::story::reportLoadProblems(options->contentDir, "quietholm-story", stderr))
        return 2;

    qh::story::StoryPlayer player(*options);
    if (options->mode != PlayerOptions::Mode::Interactive) {
        // When the script fails, finish still runs to end the play, but its result is dropped and
        // the status is 2.
        if (!player.playScript(fromFile ? file : std::cin, fromFile ? options->scriptPath : "stdin")) {
            player.finish();
            return 2;
        }
    }
    // The two mode tests are not exclusive: a mode that is neither Script nor Interactive plays
    // the script first and then opens the prompt on the same player, with the state the script
    // left.
    if (options->mode != PlayerOptions::Mode::Script) {
        qh::story::LineEditor editor(STDIN_FILENO, STDOUT_FILENO);
        player.interact(editor);
    }
    return player.finish();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // Only the very first argument can name a command, and the command gets the list without that
    // word: "watch --content DIR" hands runWatch "--content" and "DIR".
    if (!args.empty() && args.front() == "explore")
        return qh::story::ExploreCommand::run({ args.begin() + 1, args.end() });
    if (!args.empty() && args.front() == "lsp")
        return qh::story::runLanguageServer({ args.begin() + 1, args.end() });
    if (!args.empty() && args.front() == "watch")
        return qh::story::runWatch({ args.begin() + 1, args.end() });
    if (!args.empty() && args.front() == "strings")
        return qh::story::StringsCommand::run({ args.begin() + 1, args.end() });
    if (!args.empty() && args.front() == "try")
        return qh::story::runTry({ args.begin() + 1, args.end() });
    if (!args.empty() && args.front() == "new")
        return qh::story::runNewStory({ args.begin() + 1, args.end() });
    if (!args.empty() && args.front() == "simulate")
        return qh::story::SimulateCommand::run({ args.begin() + 1, args.end() });
    // Everything else, including an empty argument list, is taken as options for playing a story.
    return play(args);
}
