#pragma once

#include <string>
#include <string_view>

namespace qh {

// What a player's nickname may hold, shared by the nickname screen and the story player: letters,
// marks, digits and punctuation of every script, spaces and all of ASCII; no emoji or symbols.
// Whether the face can draw it is the screen's own check.
bool isNicknameCharacter(char32_t c);
// A space of any script (the ideographic space too).
bool isNicknameSpace(char32_t c);
// The name without the spaces around it ("" for a name of spaces only).
std::string trimmedNickname(std::string_view text);

} // namespace qh
