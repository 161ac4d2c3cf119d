#pragma once

#include <string>
#include <string_view>

namespace qh {

// The desktop word conversion behind the bridge's convertWord, so that typed answers compare
// equal however the player's keyboard wrote them: NFKC, full lower-case mapping, katakana
// folded to hiragana, surrounding Unicode white space (including U+3000) removed.
// Ill-formed UTF-8 is read with U+FFFD in place of the bad bytes.
std::string normalizeWord(std::string_view text);

} // namespace qh
