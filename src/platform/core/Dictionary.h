#pragma once

#include "platform/core/Object.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qh {

class String;

// String-keyed map of engine objects that iterates in the order keys were stored.
// Storing under an existing key replaces the value and moves the key to the end, so the
// order is always "last stored last" (the dictionary text format writes in this order).
class Dictionary final : public Object {
public:
    static constexpr ObjectKind staticKind = ObjectKind::Dictionary;

    struct Entry {
        std::string key;
        RefPtr<Object> value; // null marks a removed entry awaiting compaction
    };

    class Iterator {
    public:
        Iterator(const Entry* at, const Entry* end) noexcept
            : m_at(at)
            , m_end(end)
        {
            skipRemoved();
        }
        const Entry& operator*() const noexcept { return *m_at; }
        const Entry* operator->() const noexcept { return m_at; }
        Iterator& operator++() noexcept
        {
            ++m_at;
            skipRemoved();
            return *this;
        }
        bool operator==(const Iterator& other) const noexcept { return m_at == other.m_at; }

    private:
        void skipRemoved() noexcept
        {
            while (m_at != m_end && !m_at->value)
                ++m_at;
        }
        const Entry* m_at;
        const Entry* m_end;
    };

    static RefPtr<Dictionary> create() { return RefPtr<Dictionary>(new Dictionary); }

    size_t count() const noexcept { return m_liveCount; }
    bool empty() const noexcept { return m_liveCount == 0; }
    bool contains(std::string_view key) const noexcept { return find(key) >= 0; }

    // nullptr when the key is absent.
    Object* objectForKey(std::string_view key) const noexcept;
    template<typename T>
    T* objectForKeyAs(std::string_view key) const noexcept { return objectCast<T>(objectForKey(key)); }
    // The string stored under key, or an empty text when absent or not a string.
    const std::string& stringForKey(std::string_view key) const noexcept;

    // A null object removes the key.
    void setObject(RefPtr<Object> object, std::string_view key);
    void setString(std::string_view key, std::string value);
    bool removeObjectForKey(std::string_view key);
    void removeAllObjects() noexcept;
    std::vector<std::string> allKeys() const;
    // Room for capacity keys without regrowing (readers that know the member count).
    void reserve(size_t capacity) { m_entries.reserve(capacity); }

    Iterator begin() const noexcept { return Iterator(m_entries.data(), m_entries.data() + m_entries.size()); }
    Iterator end() const noexcept
    {
        const Entry* e = m_entries.data() + m_entries.size();
        return Iterator(e, e);
    }

private:
    Dictionary()
        : Object(staticKind)
    {
    }

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
    };

    long find(std::string_view key) const noexcept;
    void eraseAt(size_t position);
    void compact();
    void rebuildIndex();

    // Small dictionaries (most save records) are scanned; the hash index appears past this size.
    static constexpr size_t kIndexThreshold = 12;

    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t, Hash, Equal> m_index;
    size_t m_liveCount = 0;
};

} // namespace qh
