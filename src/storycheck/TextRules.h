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
// Why the answer box of an answer mode cannot take this text as written, "" when it can: the
// number box (modes 1 and 3) keeps only digits and one point, no answer box takes a line break.
std::string boxRefusal(int dinputcon, const std::string& text);
// Only white space (Unicode's, the ideographic space included): trimmed, nothing is left.
bool isBlank(const std::string& text);
// Placeholders in braces other than the two the game fills in, e.g. "{player}".
std::vector<std::string> unknownPlaceholders(const std::string& text);

} // namespace qh::storycheck
