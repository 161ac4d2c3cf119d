/*
 * Packs a builder's collected values into one pool block, sized from the presence mask, in the
 * field order that get's offset arithmetic relies on.
 */
#include "engine/MessageExtras.h"

#include "engine/ContentPool.h"

#include <new>

namespace qh {

const MessageExtras* MessageExtras::Builder::finish(ContentPool& pool) const
{
    if (!m_mask)
        return nullptr;
    const int units = offsetOf(m_mask, Field::Count);
    // With Label and Read set, offsetOf counts 2 + 1 = 3 units, so the block takes 16 bytes with
    // its mask.
    void* memory = pool.allocate(sizeof(uint32_t) * (1 + static_cast<size_t>(units)), alignof(uint32_t));
    auto* extras = new (memory) MessageExtras;
    extras->m_mask = m_mask;
    uint32_t* out = &extras->m_mask + 1;
    for (int field = 0; field < static_cast<int>(Field::Count); ++field) {
        if (!(m_mask & (1u << field)))
            continue;
        const int size = unitsOf(static_cast<Field>(field));
        std::memcpy(out, m_values[field], sizeof(uint32_t) * static_cast<size_t>(size));
        out += size;
    }
    return extras;
}

} // namespace qh
