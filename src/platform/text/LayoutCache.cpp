/*
 * Keeps finished layouts in a list ordered by use, with a hash index from key to list position. A
 * hit or an insert moves its entry to the front, and trim() drops entries from the back. Splicing
 * keeps list iterators valid, so the index needs no update when the order changes.
 */
#include "platform/text/LayoutCache.h"

#include "platform/text/TextLayout.h"

#include <bit>
#include <cstdint>
#include <functional>

namespace qh {

LayoutCache::LayoutCache(std::size_t capacity)
    : m_capacity(capacity)
{
}

std::size_t LayoutCache::KeyHash::operator()(const LayoutKey& key) const
{
    std::size_t h = std::hash<std::string_view>()(key.text);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(std::hash<std::string_view>()(key.font));
    // Equal keys must hash alike, yet 0 and -0 compare equal with different bits, so callers pass
    // sanitised sizes and widths.
    mix(std::bit_cast<std::uint32_t>(key.fontSize));
    mix(std::bit_cast<std::uint32_t>(key.wrapWidth));
    mix(static_cast<std::size_t>(key.alignment));
    return h;
}

std::shared_ptr<const LaidOutText> LayoutCache::find(const LayoutKey& key)
{
    if (m_capacity == 0) {
        ++m_misses; // a disabled cache does not even hash the text
        return nullptr;
    }
    auto it = m_index.find(key);
    if (it == m_index.end()) {
        ++m_misses;
        return nullptr;
    }
    ++m_hits;
    if (it->second != m_entries.begin())
        m_entries.splice(m_entries.begin(), m_entries, it->second);
    return it->second->layout;
}

void LayoutCache::insert(const LayoutKey& key, std::shared_ptr<const LaidOutText> layout)
{
    if (m_capacity == 0)
        return;
    if (auto it = m_index.find(key); it != m_index.end()) {
        it->second->layout = std::move(layout);
        m_entries.splice(m_entries.begin(), m_entries, it->second);
        return;
    }
    m_entries.push_front(Entry { std::string(key.text), std::string(key.font), key, std::move(layout) });
    Entry& entry = m_entries.front();
    // The key still views the caller's text, so it is pointed at the entry's own strings before
    // the index copies it.
    entry.key.text = entry.text;
    entry.key.font = entry.font;
    m_index.emplace(entry.key, m_entries.begin());
    trim();
}

void LayoutCache::setCapacity(std::size_t capacity)
{
    m_capacity = capacity;
    trim();
}

void LayoutCache::clear()
{
    m_index.clear();
    m_entries.clear();
}

void LayoutCache::trim()
{
    while (m_index.size() > m_capacity) {
        // The index goes first, because its key views strings that pop_back() destroys.
        m_index.erase(m_entries.back().key);
        m_entries.pop_back();
    }
}

} // namespace qh
