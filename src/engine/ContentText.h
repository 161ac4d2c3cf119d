#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qh {

// A text of scenario content, kept in its file's content pool: one pointer to the text's length
// (a variable-length number) followed by its bytes. Null is the empty text. Half the size of a
// string_view, and a story holds hundreds of thousands of them, most of them empty.
class ContentText {
public:
    ContentText() noexcept = default;

    std::string_view view() const noexcept
    {
        const char* stored = this->stored();
        if (!stored)
            return {};
        size_t length = 0;
        const unsigned char* at = reinterpret_cast<const unsigned char*>(stored);
        for (int shift = 0;; shift += 7) {
            length |= static_cast<size_t>(*at & 0x7f) << shift;
            if (!(*at++ & 0x80))
                break;
        }
        return { reinterpret_cast<const char*>(at), length };
    }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }

    bool empty() const noexcept { return !stored(); }
    size_t size() const noexcept { return view().size(); }
    const char* data() const noexcept { return view().data(); }
    size_t find(std::string_view part, size_t from = 0) const noexcept { return view().find(part, from); }
    size_t find(char c, size_t from = 0) const noexcept { return view().find(c, from); }

    friend bool operator==(ContentText a, ContentText b) noexcept { return a.view() == b.view(); }
    friend bool operator==(ContentText a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(ContentText a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(ContentText a, const char* b) noexcept { return a.view() == b; }
    friend std::string operator+(const std::string& a, ContentText b) { return a + std::string(b.view()); }
    friend std::string operator+(ContentText a, const std::string& b) { return std::string(a.view()) + b; }
    friend std::string operator+(const char* a, ContentText b) { return a + std::string(b.view()); }
    friend std::string operator+(ContentText a, const char* b) { return std::string(a.view()) + b; }

    // Bytes needed to store a text of this length.
    static constexpr size_t storedSize(size_t length) noexcept
    {
        size_t size = 1;
        for (size_t rest = length >> 7; rest; rest >>= 7)
            ++size;
        return size + length;
    }
    // Writes the text into at (storedSize(text.size()) bytes) and returns it.
    static ContentText write(char* at, std::string_view text) noexcept;

private:
    explicit ContentText(const char* stored) noexcept { std::memcpy(m_stored, &stored, sizeof stored); }
    const char* stored() const noexcept
    {
        const char* stored;
        std::memcpy(&stored, m_stored, sizeof stored);
        return stored;
    }

    // Byte-aligned, so that records of texts and 32-bit numbers pack without gaps.
    unsigned char m_stored[sizeof(const char*)] = {};
};

} // namespace qh
