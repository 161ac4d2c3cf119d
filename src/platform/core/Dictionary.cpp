/*
 * Stores entries in a vector in storing order and scans it until more than 12 are live, when a
 * hash index from key to vector position takes over. Removal usually leaves a null-valued slot, so
 * the positions held in the index stay valid. Compaction closes these gaps and rebuilds the index.
 * Changes to entries, index and live count must stay in step.
 */
#include "platform/core/Dictionary.h"

#include "platform/core/String.h"

namespace qh {

long Dictionary::find(std::string_view key) const noexcept
{
    if (!m_index.empty()) {
        auto it = m_index.find(key);
        return it == m_index.end() ? -1 : static_cast<long>(it->second);
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // A removed slot keeps its key, so the value test is what hides it from the scan.
        if (m_entries[i].value && m_entries[i].key == key)
            return static_cast<long>(i);
    }
    return -1;
}

Object* Dictionary::objectForKey(std::string_view key) const noexcept
{
    long position = find(key);
    return position < 0 ? nullptr : m_entries[static_cast<size_t>(position)].value.get();
}

const std::string& Dictionary::stringForKey(std::string_view key) const noexcept
{
    // Static storage keeps the returned reference valid after the call.
    static const std::string empty;
    auto* string = objectForKeyAs<String>(key);
    return string ? string->value() : empty;
}

void Dictionary::setObject(RefPtr<Object> object, std::string_view key)
{
    if (!object) {
        removeObjectForKey(key);
        return;
    }
    long position = find(key);
    if (position >= 0) {
        // The last slot is already where a newly stored key belongs, so only its value changes and
        // the index still holds.
        if (static_cast<size_t>(position) + 1 == m_entries.size()) {
            m_entries.back().value = std::move(object);
            return;
        }
        eraseAt(static_cast<size_t>(position));
    }
    m_entries.push_back(Entry { std::string(key), std::move(object) });
    ++m_liveCount;
    if (!m_index.empty())
        m_index.emplace(m_entries.back().key, m_entries.size() - 1);
    else if (m_liveCount > kIndexThreshold)
        rebuildIndex();
}

void Dictionary::setString(std::string_view key, std::string value)
{
    setObject(String::create(std::move(value)), key);
}

bool Dictionary::removeObjectForKey(std::string_view key)
{
    long position = find(key);
    if (position < 0)
        return false;
    eraseAt(static_cast<size_t>(position));
    return true;
}

void Dictionary::eraseAt(size_t position)
{
    // The index entry goes first, while the slot still holds its key; popping or compacting may
    // destroy it.
    if (!m_index.empty())
        m_index.erase(m_entries[position].key);
    m_entries[position].value = nullptr;
    --m_liveCount;
    // Compaction needs more than 16 slots and fewer than half of them live: with 17 slots, 8 live
    // ones trigger it (16 < 17) and 9 do not.
    if (m_entries.size() > 16 && m_liveCount * 2 < m_entries.size())
        compact();
    else if (position + 1 == m_entries.size())
        m_entries.pop_back();
}

void Dictionary::compact()
{
    size_t out = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].value) {
            if (out != i)
                m_entries[out] = std::move(m_entries[i]);
            ++out;
        }
    }
    m_entries.resize(out);
    // Positions have moved, so an existing index is rebuilt even when the live count has dropped
    // to the threshold or below.
    if (!m_index.empty() || m_liveCount > kIndexThreshold)
        rebuildIndex();
}

void Dictionary::rebuildIndex()
{
    m_index.clear();
    m_index.reserve(m_entries.size() * 2);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].value)
            m_index.emplace(m_entries[i].key, i);
    }
}

void Dictionary::removeAllObjects() noexcept
{
    m_entries.clear();
    m_index.clear();
    m_liveCount = 0;
}

std::vector<std::string> Dictionary::allKeys() const
{
    std::vector<std::string> keys;
    keys.reserve(m_liveCount);
    for (const auto& entry : *this)
        keys.push_back(entry.key);
    return keys;
}

} // namespace qh
