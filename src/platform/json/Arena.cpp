/*
 * Hands out memory by moving a cursor through 64 KiB blocks and opens a new block when the padded
 * request no longer fits, leaving the old remainder unused.
 */
#include "platform/json/Arena.h"

#include <cstdint>

namespace qh::json {

void* Arena::allocate(size_t size, size_t align)
{
    // An address ending in 5 with align 8 needs 3 bytes; the outer mask turns 8 into 0 when
    // already aligned.
    size_t padding = (align - (reinterpret_cast<uintptr_t>(m_cursor) & (align - 1))) & (align - 1);
    if (!m_cursor || padding + size > m_left) {
        // Large requests get a block of their own so the current block is not wasted.
        size_t blockSize = size + alignof(std::max_align_t) > kBlockSize ? size + alignof(std::max_align_t) : kBlockSize;
        auto block = std::make_unique_for_overwrite<std::byte[]>(blockSize);
        std::byte* start = block.get();
        m_reserved += blockSize;
        // Cursor and remaining size stay untouched, so small requests continue in the current
        // block.
        if (blockSize != kBlockSize) {
            m_blocks.push_back(std::move(block));
            return start;
        }
        m_blocks.push_back(std::move(block));
        m_cursor = start;
        m_left = blockSize;
        padding = 0;
    }
    std::byte* result = m_cursor + padding;
    m_cursor = result + size;
    m_left -= padding + size;
    return result;
}

} // namespace qh::json
