#pragma once

#include "platform/core/Object.h"

#include <cstdint>
#include <string>

namespace qh {

class ContentReader;
namespace json {
class Node;
}

// One crowd comment under a wall post, read by position from its array. Read-only content.
class LmMessageGaya final : public Object {
public:
    LmMessageGaya(const json::Node& node, ContentReader& reader);
    LmMessageGaya() = default;

    std::string commenter;
    std::string text;
    int32_t delay = 0;
    // When the comment becomes visible (see GayaVisibility).
    int32_t kind = 0;
    int32_t extra = 0;
    int32_t lineCount = -1;
};

} // namespace qh
