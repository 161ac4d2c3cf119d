#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qh {

// A character id held by story entries: one pointer to a shared, immutable copy of the text, so
// that the tens of thousands of entries of a wall share the few ids they hold instead of each
// keeping its own string. Equal texts share one copy while any id holds it. Empty is null.
// Main thread only, like the entries.
class CharacterId {
public:
    CharacterId() noexcept = default;
    CharacterId(std::string_view text);
    CharacterId(const std::string& text)
        : CharacterId(std::string_view(text))
    {
    }
    CharacterId(const char* text)
        : CharacterId(std::string_view(text))
    {
    }
    CharacterId(const CharacterId& other) noexcept
        : m_shared(other.m_shared)
    {
        if (m_shared)
            ++m_shared->count;
    }
    CharacterId(CharacterId&& other) noexcept
        : m_shared(other.m_shared)
    {
        other.m_shared = nullptr;
    }
    CharacterId& operator=(CharacterId other) noexcept
    {
        std::swap(m_shared, other.m_shared);
        return *this;
    }
    ~CharacterId() { release(); }

    const std::string& str() const noexcept { return m_shared ? m_shared->text : empty_(); }
    operator const std::string&() const noexcept { return str(); }
    operator std::string_view() const noexcept { return str(); }

    bool empty() const noexcept { return !m_shared; }
    size_t size() const noexcept { return str().size(); }
    const char* c_str() const noexcept { return str().c_str(); }
    const char* data() const noexcept { return str().data(); }

    friend bool operator==(const CharacterId& a, const CharacterId& b) noexcept
    {
        return a.m_shared == b.m_shared || a.str() == b.str();
    }
    friend bool operator==(const CharacterId& a, std::string_view b) noexcept { return a.str() == b; }
    friend bool operator==(const CharacterId& a, const std::string& b) noexcept { return a.str() == b; }
    friend bool operator==(const CharacterId& a, const char* b) noexcept { return a.str() == b; }
    friend std::string operator+(const CharacterId& a, std::string_view b) { return a.str() + std::string(b); }
    friend std::string operator+(const CharacterId& a, const char* b) { return a.str() + b; }
    friend std::string operator+(const std::string& a, const CharacterId& b) { return a + b.str(); }
    friend std::string operator+(const char* a, const CharacterId& b) { return a + b.str(); }

    // Ids in use, for tests.
    static size_t sharedCount();

private:
    struct Shared {
        std::string text;
        uint32_t count;
    };
    static const std::string& empty_() noexcept;
    void release() noexcept;

    Shared* m_shared = nullptr;
};

} // namespace qh
