#include "engine/ContentPool.h"

#include <cstring>

namespace qh {

std::string_view ContentPool::storeInNewBlock(std::string_view text)
{
    if (text.empty())
        return {};
    // A text larger than a block gets a block of its own; the current one stays in use.
    if (text.size() > kBlockSize / 4) {
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
        std::memcpy(m_blocks.back().get(), text.data(), text.size());
        return std::string_view(m_blocks.back().get(), text.size());
    }
    m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    m_next = m_blocks.back().get();
    m_left = kBlockSize;
    return store(text);
}

} // namespace qh
