#pragma once

#include "engine/ContentText.h"

#include <cstdint>

namespace qh {

class ContentReader;
namespace json {
class Node;
}

// One crowd comment under a wall post, read by position from its array. Read-only content, kept
// flat in its message's list (in the content pool of the scenario file, as its texts are).
class LmMessageGaya {
public:
    LmMessageGaya(const json::Node& node, ContentReader& reader);
    LmMessageGaya() = default;

    ContentText commenter;
    ContentText text;
    int32_t delay = 0;
    // When the comment becomes visible (see GayaVisibility).
    int32_t kind = 0;
    int32_t extra = 0;

    // countString of the text.
    int32_t lineCount() const;
};

} // namespace qh
