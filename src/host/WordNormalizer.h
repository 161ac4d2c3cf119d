#pragma once

#include <string>
#include <string_view>

namespace qh {

// The desktop word conversion behind the bridge's convertWord, so that typed answers compare
// equal however the player's keyboard wrote them: NFKC, full lower-case mapping, katakana
// folded to hiragana, surrounding Unicode white space (including U+3000) removed.
// Ill-formed UTF-8 is read with U+FFFD in place of the bad bytes.
std::string normalizeWord(std::string_view text);

// The desktop trim behind the bridge's trim: leading and trailing Unicode white space (including
// U+3000 and no-break spaces) and control characters removed; the inside is left as it is.
// Ill-formed UTF-8 inside the text stays as it is.
std::string trimWhiteSpace(std::string_view text);

} // namespace qh
