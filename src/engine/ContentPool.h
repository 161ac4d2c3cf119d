#pragma once

#include "platform/core/Ref.h"

#include <memory>
#include <string_view>
#include <vector>

namespace qh {

// The texts of one scenario file, copied into a few large blocks: a story holds tens of
// thousands of short texts, and one allocation per text would dominate loading. Content
// records refer to their texts and keep the pool alive.
class ContentPool final : public Ref {
public:
    // A stable copy of text that lives as long as the pool.
    std::string_view store(std::string_view text);

private:
    static constexpr size_t kBlockSize = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_next = nullptr;
    size_t m_left = 0;
};

} // namespace qh
