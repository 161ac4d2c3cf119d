#pragma once

#include <string>

namespace qh {
class LmSenario;
}

namespace qh::story {

// The listings of the player's "status" and "wall" commands.
class StatusText {
public:
    // What the screens let the player do now, and what will arrive by itself and when.
    static std::string status(const LmSenario& engine);
    // Every post on the wall, oldest first, with its position, reference and state.
    static std::string wall(const LmSenario& engine);
};

} // namespace qh::story
