/*
 * Answers where a line may end, as code point indices into the text last given to setText. When
 * that text has line break classes and ICU opened, a query steps through them from the position
 * asked about. Otherwise the first query fills a sorted list of opportunities, from ICU or from
 * spaces and hard breaks alone, and later queries search it by bisection.
 */
#include "platform/text/LineBreaker.h"

#include "platform/core/Log.h"
#include "platform/text/SimpleLineBreaks.h"

#include <algorithm>

#include <unicode/ubrk.h>
#include <unicode/utf16.h>

namespace qh {

namespace {

bool isMandatoryBreak(char32_t c)
{
    return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace

LineBreaker::LineBreaker()
{
    UErrorCode status = U_ZERO_ERROR;
    // Strict Japanese rules (kinsoku): no line starts with a small kana or the prolonged sound
    // mark either, as well as the closing punctuation all rules keep.
    m_iterator = ubrk_open(UBRK_LINE, "ja@lb=strict", nullptr, 0, &status);
    if (U_FAILURE(status)) {
        logLine("TextLayout: ICU line breaker unavailable (%s); breaking at spaces only", u_errorName(status));
        m_iterator = nullptr;
    }
}

LineBreaker::~LineBreaker()
{
    if (m_iterator)
        ubrk_close(m_iterator);
}

void LineBreaker::setText(const char32_t* text, std::uint32_t count, const std::uint8_t* classes)
{
    m_text = text;
    m_count = count;
    m_classes = classes;
    // The list still holds the previous text's opportunities until prepare() runs again.
    m_prepared = false;
}

void LineBreaker::prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    if (!m_iterator)
        findAtSpaces();
    else
        findWithIcu();
}

void LineBreaker::findAtSpaces()
{
    m_opportunities.clear();
    const char32_t* text = m_text;
    std::uint32_t count = m_count;
    for (std::uint32_t i = 0; i < count; ++i) {
        // "a\r\nb" breaks at 3, after the pair, and not at 2 inside it; "a  b" breaks only after
        // its last space, at 3.
        bool crlf = text[i] == '\r' && i + 1 < count && text[i + 1] == '\n';
        if ((isMandatoryBreak(text[i]) && !crlf) || (text[i] == ' ' && (i + 1 == count || text[i + 1] != ' ')))
            m_opportunities.push_back(i + 1);
    }
    if (m_opportunities.empty() || m_opportunities.back() != count)
        m_opportunities.push_back(count);
}

void LineBreaker::findWithIcu()
{
    m_opportunities.clear();
    m_utf16.clear();
    m_codePointOfUnit.clear();
    const char32_t* text = m_text;
    std::uint32_t count = m_count;
    for (std::uint32_t i = 0; i < count; ++i) {
        char32_t c = text[i];
        // Replaced by one unit, so two stray surrogates cannot join into one character.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c <= 0xFFFF) {
            m_utf16.push_back(static_cast<std::uint16_t>(c));
            m_codePointOfUnit.push_back(i);
        } else {
            m_utf16.push_back(static_cast<std::uint16_t>(U16_LEAD(c)));
            m_utf16.push_back(static_cast<std::uint16_t>(U16_TRAIL(c)));
            m_codePointOfUnit.push_back(i);
            m_codePointOfUnit.push_back(i);
        }
    }
    // ICU reports the text's end as a boundary too, so the map needs an entry past the last unit.
    // For U+20000 followed by "a" it is 0, 0, 1, 2: unit 2 is code point 1 and unit 3 the end.
    m_codePointOfUnit.push_back(count);

    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(m_iterator, reinterpret_cast<const UChar*>(m_utf16.data()), static_cast<int32_t>(m_utf16.size()), &status);
    if (U_SUCCESS(status)) {
        ubrk_first(m_iterator);
        for (int32_t unit = ubrk_next(m_iterator); unit != UBRK_DONE; unit = ubrk_next(m_iterator))
            m_opportunities.push_back(m_codePointOfUnit[static_cast<std::size_t>(unit)]);
        // Drop the text from the iterator: the buffer it points into is reused.
        status = U_ZERO_ERROR;
        ubrk_setText(m_iterator, nullptr, 0, &status);
    }
    // Also covers an empty text or a failure in ICU: firstAfter reads back(), which needs an
    // entry.
    if (m_opportunities.empty() || m_opportunities.back() != count)
        m_opportunities.push_back(count);
}

std::uint32_t LineBreaker::lastAfter(std::uint32_t floor, std::uint32_t position)
{
    // Without ICU the classes go unused, so covered text breaks by the same space rule as any
    // other.
    if (m_classes && m_iterator) {
        for (std::uint32_t at = std::min(position, m_count); at > floor; --at) {
            if (SimpleLineBreaks::breaksBefore(m_classes, m_count, at))
                return at;
        }
        return 0;
    }
    prepare();
    auto after = std::upper_bound(m_opportunities.begin(), m_opportunities.end(), position);
    // With opportunities 3, 7, 12 and position 7, after points at 12 and the result is 7; a floor
    // of 7 makes it 0.
    return after == m_opportunities.begin() || *(after - 1) <= floor ? 0 : *(after - 1);
}

std::uint32_t LineBreaker::firstAfter(std::uint32_t position)
{
    if (m_classes && m_iterator) {
        for (std::uint32_t at = position + 1; at < m_count; ++at) {
            if (SimpleLineBreaks::breaksBefore(m_classes, m_count, at))
                return at;
        }
        return m_count;
    }
    prepare();
    auto after = std::upper_bound(m_opportunities.begin(), m_opportunities.end(), position);
    return after == m_opportunities.end() ? m_opportunities.back() : *after;
}

} // namespace qh
