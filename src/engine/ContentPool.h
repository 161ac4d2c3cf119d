#pragma once

#include "engine/ContentList.h"
#include "engine/ContentText.h"
#include "platform/core/Ref.h"
#include "platform/core/RefPtr.h"

#include <cstddef>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qh {

// The texts and small records of one scenario file, in a few large blocks of pages: a story
// holds hundreds of thousands of short texts and records, and one heap allocation for each would
// cost more than many of them hold. A block reserves pages for what the file may need and
// touches only those it fills; shrinkToFit() gives back the rest once the file is read. Content
// records refer to their texts and records and keep the pool alive.
class ContentPool final : public Ref {
public:
    // sizeHint: about what the pool will hold (a scenario file's size); 0 when not known.
    static RefPtr<ContentPool> create(size_t sizeHint = 0);
    ~ContentPool() override;

    // A stable copy of text that lives as long as the pool.
    ContentText store(std::string_view text)
    {
        if (text.empty())
            return {};
        return ContentText::write(static_cast<char*>(allocate(ContentText::storedSize(text.size()), 1)), text);
    }

    // A list with room for capacity records, built with construct() and closed with finish().
    template<typename T>
    class ListBuilder {
    public:
        // Builds the next record in place; at most capacity of them.
        template<typename... Args>
        T& construct(Args&&... args)
        {
            return *new (m_block->items() + m_block->count++) T(std::forward<Args>(args)...);
        }
        size_t size() const { return m_block->count; }
        ContentList<T> finish() { return ContentList<T>(m_block); }

    private:
        friend class ContentPool;
        explicit ListBuilder(typename ContentList<T>::Block* block)
            : m_block(block)
        {
        }
        typename ContentList<T>::Block* m_block;
    };

    template<typename T>
    ListBuilder<T> list(size_t capacity)
    {
        // The pool never runs destructors.
        static_assert(std::is_trivially_destructible_v<T>);
        using Block = typename ContentList<T>::Block;
        auto* block = new (allocate(sizeof(Block) + capacity * sizeof(T), alignof(Block))) Block { 0 };
        return ListBuilder<T>(block);
    }

    // Uninitialised bytes that live as long as the pool.
    void* allocate(size_t size, size_t alignment)
    {
        uintptr_t at = (reinterpret_cast<uintptr_t>(m_next) + alignment - 1) & ~(uintptr_t(alignment) - 1);
        if (!m_next || at + size > reinterpret_cast<uintptr_t>(m_end))
            return allocateInNewBlock(size, alignment);
        m_next = reinterpret_cast<char*>(at + size);
        return reinterpret_cast<void*>(at);
    }

    // Gives the pages reserved beyond what is stored back to the system; later stores go on in a
    // new block.
    void shrinkToFit();

private:
    explicit ContentPool(size_t sizeHint);
    void* allocateInNewBlock(size_t size, size_t alignment);

    struct Block {
        char* base;
        size_t size;
    };
    static constexpr size_t kMinBlockSize = 64 * 1024;
    size_t m_nextBlockSize;
    std::vector<Block> m_blocks;
    char* m_next = nullptr;
    char* m_end = nullptr;
};

} // namespace qh
