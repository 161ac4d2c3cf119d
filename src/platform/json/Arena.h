#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace qh::json {

// Bump allocator for a document's nodes and unescaped strings; everything is freed at once.
// Blocks never move, so pointers into the arena stay valid when the owner is moved.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    Arena(Arena&&) noexcept = default;
    Arena& operator=(Arena&&) noexcept = default;

    // Memory for size bytes aligned to align (a power of two no larger than max_align_t).
    void* allocate(size_t size, size_t align);
    template<typename T>
    T* allocateArray(size_t count) { return static_cast<T*>(allocate(sizeof(T) * count, alignof(T))); }

    size_t bytesReserved() const noexcept { return m_reserved; }

private:
    static constexpr size_t kBlockSize = 64 * 1024;

    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::byte* m_cursor = nullptr;
    size_t m_left = 0;
    size_t m_reserved = 0;
};

} // namespace qh::json
