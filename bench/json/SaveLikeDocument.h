#pragma once

#include "platform/core/Dictionary.h"

#include <string>

namespace qh::bench {

// A profile-like save: {"newsfeed":[...]} of 5,000 small entries of string values, about
// 2 MB, a third of the bytes Japanese, about 10,000 raw line feeds inside strings.
struct SaveLikeDocument {
    RefPtr<Dictionary> dictionary;
    std::string rawText;     // as the dictionary writer writes it (raw line feeds)
    std::string escapedText; // the same with every line feed written as \n, for strict parsers
};

// Deterministic: the same document every run.
SaveLikeDocument makeSaveLikeDocument();

} // namespace qh::bench
