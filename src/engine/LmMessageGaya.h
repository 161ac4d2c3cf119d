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

// One crowd comment under a wall post, read by position from its array. Read-only content.
class LmMessageGaya final : public Object {
public:
    LmMessageGaya(const json::Node& node, ContentReader& reader);
    LmMessageGaya() = default;

    // Texts are views into the content pool, which the comment keeps.
    std::string_view commenter;
    std::string_view text;
    int32_t delay = 0;
    // When the comment becomes visible (see GayaVisibility).
    int32_t kind = 0;
    int32_t extra = 0;
    int32_t lineCount = -1;

private:
    RefPtr<ContentPool> m_pool;
};

} // namespace qh
