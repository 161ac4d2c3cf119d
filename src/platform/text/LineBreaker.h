#pragma once

#include <cstdint>
#include <vector>

struct UBreakIterator;

namespace qh {

enum class BreakKind { Allowed, Mandatory };

// A place after which a line may (or must) end, as a code point index into the text.
struct LineBreak {
    std::uint32_t position = 0;
    BreakKind kind = BreakKind::Allowed;
};

// ICU's line break rules: Japanese may break between characters, Latin after spaces, and line
// feeds always break. When ICU's data cannot be loaded it breaks after spaces and line feeds.
class LineBreaker {
public:
    LineBreaker();
    ~LineBreaker();
    LineBreaker(const LineBreaker&) = delete;
    LineBreaker& operator=(const LineBreaker&) = delete;

    // Every break opportunity in text, ascending; the last one is at text.size().
    void breaks(const std::vector<char32_t>& text, std::vector<LineBreak>& out);

private:
    UBreakIterator* m_iterator = nullptr;
    std::vector<std::uint16_t> m_utf16;
    std::vector<std::uint32_t> m_codePointOfUnit;
};

} // namespace qh
