#pragma once

#include "engine/ContentList.h"
#include "engine/ContentText.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qh {

class ContentPool;

// The members of a message that most messages leave at their defaults, in one block of the
// content pool that holds only those that differ: a presence mask, then the values in field
// order, in 32-bit units (texts and lists take two, numbers one, the flag slots three, the like
// values four). A message without any has none.
class MessageExtras {
public:
    enum class Field : uint8_t {
        // Two units: texts and lists.
        Label, Photoinfo, Nextto, FriendAid, Dilabel, Dilabel2, Sharetext, Hint, Hintid, DLabel, DName, DIcon, EPointTarget,
        Select, Gaya, Dinput, Chkids,
        // Three units.
        Lfg,
        // Four units: a, b, the span c - b, d.
        Like,
        // One unit.
        Labelno, EventValue, Dinputcon, Dinputnum, Dintime, Lfgcon, Read, Readlabel, EPoint, Tprogress,
        Count,
    };
    static_assert(static_cast<int>(Field::Count) <= 32);

    // A field's value, or its default (0, "", an absent list) when the block does not hold it.
    template<typename T>
    static T get(const MessageExtras* extras, Field field) noexcept
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value {};
        if (extras && (extras->m_mask & bit(field)))
            std::memcpy(static_cast<void*>(&value), extras->units() + offsetOf(extras->m_mask, field), sizeof(T));
        return value;
    }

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
        template<size_t N>
        void set(Field field, const std::array<int32_t, N>& values)
        {
            bool any = false;
            for (int32_t value : values)
                any = any || value != 0;
            put(field, values.data(), sizeof values, any);
        }
        template<typename T>
        T get(Field field) const
        {
            T value {};
            if (m_mask & bit(field))
                std::memcpy(static_cast<void*>(&value), m_values[static_cast<int>(field)], sizeof(T));
            return value;
        }
        // nullptr when every field has its default.
        const MessageExtras* finish(ContentPool& pool) const;

    private:
        void put(Field field, const void* value, size_t size, bool present)
        {
            std::memcpy(m_values[static_cast<int>(field)], value, size);
            m_mask = present ? (m_mask | bit(field)) : (m_mask & ~bit(field));
        }
        uint32_t m_mask = 0;
        unsigned char m_values[static_cast<int>(Field::Count)][16];
    };

private:
    static constexpr uint32_t bit(Field field) noexcept { return 1u << static_cast<int>(field); }
    static constexpr uint32_t kTwoUnits = (1u << static_cast<int>(Field::Lfg)) - 1;
    static constexpr int unitsOf(Field field) noexcept
    {
        return field == Field::Lfg ? 3 : field == Field::Like ? 4 : (bit(field) & kTwoUnits) ? 2 : 1;
    }
    // Units of the fields in mask before field.
    static int offsetOf(uint32_t mask, Field field) noexcept
    {
        const uint32_t before = mask & (bit(field) - 1);
        return std::popcount(before) + std::popcount(before & kTwoUnits) + ((before & bit(Field::Lfg)) ? 2 : 0)
            + ((before & bit(Field::Like)) ? 3 : 0);
    }
    const uint32_t* units() const noexcept { return &m_mask + 1; }

    uint32_t m_mask = 0;
};

} // namespace qh
