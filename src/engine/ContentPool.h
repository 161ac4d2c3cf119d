#pragma once

#include "platform/core/Ref.h"

#include <cstring>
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
    std::string_view store(std::string_view text)
    {
        if (text.size() > m_left || text.empty())
            return storeInNewBlock(text);
        std::memcpy(m_next, text.data(), text.size());
        std::string_view stored(m_next, text.size());
        m_next += text.size();
        m_left -= text.size();
        return stored;
    }

private:
    std::string_view storeInNewBlock(std::string_view text);

    static constexpr size_t kBlockSize = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_next = nullptr;
    size_t m_left = 0;
};

} // namespace qh
