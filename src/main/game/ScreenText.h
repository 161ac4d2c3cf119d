#pragma once

#include <string>
#include <vector>

namespace qh::game {

// The texts of every label a player can see now: visible, on the display and inside the screen.
std::vector<std::string> textsOnScreen();

} // namespace qh::game
