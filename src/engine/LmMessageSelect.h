#pragma once

#include "engine/ContentText.h"

#include <cstdint>
#include <string_view>

namespace qh {

class ContentReader;
namespace json {
class Node;
}

// One reply option of a message ("select"). Read-only content, kept flat in its message's list
// (in the content pool of the scenario file, as its texts are).
class LmMessageSelect {
public:
    // Builds the option from one element of "select"; a non-object gives an option of defaults.
    LmMessageSelect(const json::Node& node, ContentReader& reader);
    LmMessageSelect() = default;

    // Texts first: they pack without gaps.
    ContentText reply;
    ContentText disprep;
    ContentText label;
    // "" when the option schedules no second entry.
    ContentText label2;
    ContentText point_target;
    int32_t point = 0;
    int32_t time = 0;
    int32_t time2 = 0;

    // countString of the reply.
    int32_t lineCount() const;

    // The text shown for the reply: "disprep" when not empty, else "reply".
    ContentText shownText() const { return disprep.empty() ? reply : disprep; }
};

} // namespace qh
