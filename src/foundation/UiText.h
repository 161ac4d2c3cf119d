#pragma once

// The interface's own texts in the player's language. The English text is the key: a language
// layer's table "uitext.json" (an object of English text to translation, found through the
// resource search path) gives its translation. Without a table, or for a text the table lacks,
// the English text itself is shown, byte for byte.

#include <string>
#include <string_view>

namespace qh {

// The text in the player's language.
const std::string& uiText(std::string_view english);
// The same, with every "{n}" replaced by n ("{n} min ago").
std::string uiText(std::string_view english, long long n);

// Reads the table again (the resource layers changed); the first lookup reads it otherwise.
void reloadUiTexts();

} // namespace qh
