#pragma once

#include <cstdint>
#include <vector>

struct UBreakIterator;

namespace qh {

// ICU's line break rules: Japanese may break between characters, Latin after spaces, and line
// feeds always break. When ICU's data cannot be loaded it breaks after spaces and line feeds.
// Positions are code point indices: an opportunity at p lets a line end before code point p.
// Layout asks only where a line overflows. A text made of the characters SimpleLineBreaks covers
// is answered by those rules around the position asked about; any other text is handed to ICU
// once, when first asked about.
class LineBreaker {
public:
    LineBreaker();
    ~LineBreaker();
    LineBreaker(const LineBreaker&) = delete;
    LineBreaker& operator=(const LineBreaker&) = delete;

    // The count code points the queries below are about, with their SimpleLineBreaks classes,
    // or none when a character is not covered; both must stay unchanged until the next call.
    void setText(const char32_t* text, std::uint32_t count, const std::uint8_t* classes);
    // The last opportunity after floor and at or before position (0 when there is none).
    std::uint32_t lastAfter(std::uint32_t floor, std::uint32_t position);
    // The first opportunity after position (the text's end when there is none).
    std::uint32_t firstAfter(std::uint32_t position);

private:
    void prepare();
    void findWithIcu();
    void findAtSpaces();

    UBreakIterator* m_iterator = nullptr;
    const char32_t* m_text = nullptr;
    std::uint32_t m_count = 0;
    const std::uint8_t* m_classes = nullptr;
    bool m_prepared = false;
    std::vector<std::uint32_t> m_opportunities; // ascending, the text's end last
    std::vector<std::uint16_t> m_utf16;
    std::vector<std::uint32_t> m_codePointOfUnit;
};

} // namespace qh
