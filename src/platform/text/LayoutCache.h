#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qh {

class LaidOutText;
enum class TextAlignment;

// What a layout depends on; the views point at the caller's text while looking up.
struct LayoutKey {
    std::string_view text;
    std::string_view font;
    float fontSize = 0;
    float wrapWidth = 0;
    TextAlignment alignment {};
    bool operator==(const LayoutKey&) const = default;
};

// Bounded least-recently-used cache of layouts, so that a label laid out again costs one hash
// lookup and no allocation.
class LayoutCache {
public:
    explicit LayoutCache(std::size_t capacity);

    // The cached layout for key, marked most recently used; null when absent.
    std::shared_ptr<const LaidOutText> find(const LayoutKey& key);
    // Stores a layout, evicting the least recently used entries beyond the capacity.
    void insert(const LayoutKey& key, std::shared_ptr<const LaidOutText> layout);

    void setCapacity(std::size_t capacity);
    void clear();
    std::size_t size() const { return m_index.size(); }
    std::size_t hits() const { return m_hits; }
    std::size_t misses() const { return m_misses; }

private:
    struct Entry {
        std::string text;
        std::string font;
        LayoutKey key; // views into text and font above
        std::shared_ptr<const LaidOutText> layout;
    };
    struct KeyHash {
        std::size_t operator()(const LayoutKey& key) const;
    };
    void trim();

    std::size_t m_capacity;
    std::list<Entry> m_entries; // most recently used first
    std::unordered_map<LayoutKey, std::list<Entry>::iterator, KeyHash> m_index;
    std::size_t m_hits = 0;
    std::size_t m_misses = 0;
};

} // namespace qh
