/*
 * Hands out memory from large blocks of mapped pages by moving one pointer forward, and writes
 * texts there behind their length. The inline allocate() serves from the current block and turns
 * to allocateInNewBlock() when that is full or absent. Nothing is freed singly: the destructor
 * unmaps the blocks, so nothing stored may be used after the pool is gone.
 */
#include "engine/ContentPool.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace qh {

namespace {

size_t pageSize()
{
    static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

size_t roundToPages(size_t bytes)
{
    const size_t page = pageSize();
    return (bytes + page - 1) / page * page;
}

} // namespace

ContentText ContentText::write(char* at, std::string_view text) noexcept
{
    char* start = at;
    size_t rest = text.size();
    // Seven bits a byte, lowest first, the high bit meaning more follow: length 300 is written as
    // 0xAC 0x02.
    while (rest >= 0x80) {
        *at++ = static_cast<char>((rest & 0x7f) | 0x80);
        rest >>= 7;
    }
    *at++ = static_cast<char>(rest);
    std::memcpy(at, text.data(), text.size());
    return ContentText(start);
}

RefPtr<ContentPool> ContentPool::create(size_t sizeHint)
{
    return RefPtr<ContentPool>(new ContentPool(sizeHint));
}

ContentPool::ContentPool(size_t sizeHint)
    : m_nextBlockSize(std::max(sizeHint, kMinBlockSize))
{
}

ContentPool::~ContentPool()
{
    for (const Block& block : m_blocks)
        ::munmap(block.base, block.size);
}

void* ContentPool::allocateInNewBlock(size_t size, size_t alignment)
{
    // Pages are mapped, not allocated: those never written are never made resident, so a block
    // can reserve what the whole file may need.
    const size_t blockSize = roundToPages(std::max(m_nextBlockSize, size + alignment));
    void* base = ::mmap(nullptr, blockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        throw std::bad_alloc();
    m_blocks.push_back({ static_cast<char*>(base), blockSize });
    m_next = static_cast<char*>(base);
    m_end = m_next + blockSize;
    // Later blocks hold what the first estimate missed.
    m_nextBlockSize = kMinBlockSize;
    // The block size counted the alignment too, so this call fits even after padding and cannot
    // come back here.
    return allocate(size, alignment);
}

void ContentPool::shrinkToFit()
{
    if (m_blocks.empty() || !m_next)
        return;
    Block& last = m_blocks.back();
    const size_t kept = roundToPages(static_cast<size_t>(m_next - last.base));
    if (kept < last.size) {
        ::munmap(last.base + kept, last.size - kept);
        last.size = kept;
    }
    m_next = m_end = nullptr;
    if (kept == 0) {
        // The whole block is already unmapped, so the destructor must not see it.
        m_blocks.pop_back();
    }
}

} // namespace qh
