#pragma once

#include <string>
#include <vector>

namespace qh::storycheck {

bool isValidUtf8(const std::string& text);
std::string trimSpaces(const std::string& text);
std::string lowerAscii(std::string text);
// The game's text box refuses these characters (emoji, accented letters, most punctuation beyond
// ASCII), so an accepted answer containing one can never be typed.
bool hasUntypableCharacter(const std::string& text);
// Placeholders in braces other than the two the game fills in, e.g. "{player}".
std::vector<std::string> unknownPlaceholders(const std::string& text);

} // namespace qh::storycheck
