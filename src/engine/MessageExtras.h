#pragma once

#include "engine/ContentList.h"
#include "engine/ContentText.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qh {

class ContentPool;

// The members of a message that most messages leave at their defaults, in one block of the
// content pool that holds only those that differ: a presence mask, then the values in field
// order (texts and lists take two 32-bit units, numbers one). A message without any has none.
class MessageExtras {
public:
    enum class Field : uint8_t {
        // Two units: texts and lists.
        Photoinfo, Nextto, FriendAid, Dilabel, Dilabel2, Sharetext, Hint, Hintid, DLabel, DName, DIcon, EPointTarget,
        Select, Gaya, Dinput, Chkids,
        // One unit.
        EventValue, Dinputcon, Dinputnum, Dintime, LikeA, LikeB, LikeSpan, LikeD, Lfgcon, Lfg0, Lfg1, Lfg2, Read, Readlabel,
        EPoint, Tprogress,
        Count,
    };
    static_assert(static_cast<int>(Field::Count) <= 32);

    // A field's value, or its default (0, "", an absent list) when the block does not hold it.
    template<typename T>
    static T get(const MessageExtras* extras, Field field) noexcept
    {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8);
        if (!extras || !(extras->m_mask & bit(field)))
            return T {};
        const uint32_t before = extras->m_mask & (bit(field) - 1);
        const int offset = std::popcount(before) + std::popcount(before & kWide);
        T value;
        std::memcpy(static_cast<void*>(&value), extras->units() + offset, sizeof(T));
        return value;
    }
    static int32_t number(const MessageExtras* extras, Field field) noexcept { return get<int32_t>(extras, field); }
    static ContentText text(const MessageExtras* extras, Field field) noexcept { return get<ContentText>(extras, field); }

    // Collects the values while a message is read, then stores those that differ from their
    // defaults (a later value of a field replaces an earlier one).
    class Builder {
    public:
        void set(Field field, int32_t value) { put(field, &value, sizeof value, value != 0); }
        void set(Field field, ContentText value) { put(field, &value, sizeof value, !value.empty()); }
        template<typename T>
        void set(Field field, ContentList<T> value)
        {
            put(field, &value, sizeof value, value.present());
        }
        template<typename T>
        T get(Field field) const
        {
            T value {};
            if (has(field))
                std::memcpy(static_cast<void*>(&value), m_values[static_cast<int>(field)], sizeof(T));
            return value;
        }
        bool has(Field field) const { return m_mask & bit(field); }
        // nullptr when every field has its default.
        const MessageExtras* finish(ContentPool& pool) const;

    private:
        void put(Field field, const void* value, size_t size, bool present)
        {
            std::memcpy(m_values[static_cast<int>(field)], value, size);
            m_mask = present ? (m_mask | bit(field)) : (m_mask & ~bit(field));
        }
        uint32_t m_mask = 0;
        unsigned char m_values[static_cast<int>(Field::Count)][8];
    };

private:
    static constexpr uint32_t kWide = (1u << static_cast<int>(Field::EventValue)) - 1;
    static constexpr uint32_t bit(Field field) noexcept { return 1u << static_cast<int>(field); }
    const uint32_t* units() const noexcept { return &m_mask + 1; }

    uint32_t m_mask = 0;
};

} // namespace qh
