#pragma once

#include "engine/HeightRecipe.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qh {

// A height recipe packed for keeping until its first read, in one allocation: the constant, each
// text as where it is, its length, style and term, then the bytes of the texts the recipe copied.
// A wall of tens of thousands of entries keeps one for each entry not yet shown.
class PendingHeight {
public:
    struct Deleter {
        void operator()(PendingHeight* pending) const noexcept;
    };
    using Ptr = std::unique_ptr<PendingHeight, Deleter>;

    // The recipe must have texts.
    static Ptr create(const HeightRecipe& recipe);

    // The height the recipe resolves to.
    float resolve() const;

private:
    // Packed: where the text is, its length, style and term.
    static constexpr size_t kItemSize = sizeof(const char*) + sizeof(uint32_t) + 2;

    PendingHeight(RefPtr<ContentPool> content, float constant, uint16_t count);
    const unsigned char* items() const { return reinterpret_cast<const unsigned char*>(this + 1); }
    unsigned char* items() { return reinterpret_cast<unsigned char*>(this + 1); }

    RefPtr<ContentPool> m_content;
    float m_constant;
    uint16_t m_count;
};

} // namespace qh
