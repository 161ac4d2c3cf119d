#pragma once

#include "platform/core/Object.h"

#include <cstdint>
#include <string>

namespace qh {

class ContentReader;
namespace json {
class Node;
}

// One reply option of a message ("select"). Read-only content.
class LmMessageSelect final : public Object {
public:
    // Builds the option from one element of "select"; a non-object gives an option of defaults.
    LmMessageSelect(const json::Node& node, ContentReader& reader);
    LmMessageSelect() = default;

    std::string reply;
    std::string disprep;
    int32_t point = 0;
    int32_t time = 0;
    std::string label;
    int32_t time2 = 0;
    // "" when the option schedules no second entry.
    std::string label2;
    int32_t lineCount = -1;
    std::string point_target;

    // The text shown for the reply: "disprep" when not empty, else "reply".
    const std::string& shownText() const { return disprep.empty() ? reply : disprep; }
};

} // namespace qh
