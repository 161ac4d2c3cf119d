#pragma once

#include <cstddef>
#include <cstdint>

namespace qh {

class ContentPool;

// A read-only list of content records kept in a content pool: one pointer to the count followed
// by the records. Null is an absent list, which differs from an empty one where the format says
// so ("select", "gaya", "chkids").
template<typename T>
class ContentList {
public:
    constexpr ContentList() noexcept = default;

    bool present() const noexcept { return m_block != nullptr; }
    size_t size() const noexcept { return m_block ? m_block->count : 0; }
    bool empty() const noexcept { return size() == 0; }
    const T* begin() const noexcept { return m_block ? m_block->items() : nullptr; }
    const T* end() const noexcept { return begin() + size(); }
    const T& operator[](size_t i) const noexcept { return begin()[i]; }
    const T& front() const noexcept { return begin()[0]; }
    const T& back() const noexcept { return begin()[size() - 1]; }

private:
    friend class ContentPool;
    struct alignas(alignof(T) > 8 ? alignof(T) : 8) Block {
        uint32_t count;
        T* items() noexcept { return reinterpret_cast<T*>(this + 1); }
        const T* items() const noexcept { return reinterpret_cast<const T*>(this + 1); }
    };
    explicit ContentList(Block* block) noexcept
        : m_block(block)
    {
    }

    Block* m_block = nullptr;
};

} // namespace qh
