#include "engine/ContentPool.h"

#include <cstring>

namespace qh {

std::string_view ContentPool::store(std::string_view text)
{
    if (text.empty())
        return {};
    if (text.size() > m_left) {
        // A text larger than a block gets a block of its own; the current one stays in use.
        if (text.size() > kBlockSize / 4) {
            m_blocks.push_back(std::make_unique<char[]>(text.size()));
            std::memcpy(m_blocks.back().get(), text.data(), text.size());
            return std::string_view(m_blocks.back().get(), text.size());
        }
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
        m_next = m_blocks.back().get();
        m_left = kBlockSize;
    }
    std::memcpy(m_next, text.data(), text.size());
    std::string_view stored(m_next, text.size());
    m_next += text.size();
    m_left -= text.size();
    return stored;
}

} // namespace qh
