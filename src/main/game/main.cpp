// quietholm: the game. Plays in a window, or headless for tests and demos, optionally driven by
// a script of taps, drags and typed text.

#include "Game.h"
#include "GameOptions.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    qh::game::ParseResult parsed = qh::game::parseGameOptions(arguments);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "quietholm: %s\n\n%s", parsed.error.c_str(), qh::game::gameUsage().c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(qh::game::gameUsage().c_str(), stdout);
        return 0;
    }
    qh::game::Game game(std::move(parsed.options));
    return game.run();
}
