#pragma once

#include "platform/core/Object.h"

#include <cstdint>
#include "engine/ContentPool.h"

#include <string_view>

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

    // Texts are views into the content pool, which the option keeps.
    std::string_view reply;
    std::string_view disprep;
    int32_t point = 0;
    int32_t time = 0;
    std::string_view label;
    int32_t time2 = 0;
    // "" when the option schedules no second entry.
    std::string_view label2;
    int32_t lineCount = -1;
    std::string_view point_target;

    // The text shown for the reply: "disprep" when not empty, else "reply".
    std::string_view shownText() const { return disprep.empty() ? reply : disprep; }

private:
    RefPtr<ContentPool> m_pool;
};

} // namespace qh
