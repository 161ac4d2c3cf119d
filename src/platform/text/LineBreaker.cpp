#include "platform/text/LineBreaker.h"

#include "platform/core/Log.h"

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
    m_iterator = ubrk_open(UBRK_LINE, "ja", nullptr, 0, &status);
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

void LineBreaker::breaks(const std::vector<char32_t>& text, std::vector<LineBreak>& out)
{
    out.clear();
    auto count = static_cast<std::uint32_t>(text.size());
    if (!m_iterator) {
        for (std::uint32_t i = 0; i < count; ++i) {
            bool crlf = text[i] == '\r' && i + 1 < count && text[i + 1] == '\n';
            if (isMandatoryBreak(text[i]) && !crlf)
                out.push_back({ i + 1, BreakKind::Mandatory });
            else if (text[i] == ' ' && (i + 1 == count || text[i + 1] != ' '))
                out.push_back({ i + 1, BreakKind::Allowed });
        }
        if (out.empty() || out.back().position != count)
            out.push_back({ count, BreakKind::Allowed });
        return;
    }

    m_utf16.clear();
    m_codePointOfUnit.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        char32_t c = text[i];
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
    m_codePointOfUnit.push_back(count);

    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(m_iterator, reinterpret_cast<const UChar*>(m_utf16.data()), static_cast<int32_t>(m_utf16.size()),
        &status);
    if (U_FAILURE(status)) {
        out.push_back({ count, BreakKind::Allowed });
        return;
    }
    ubrk_first(m_iterator);
    for (int32_t unit = ubrk_next(m_iterator); unit != UBRK_DONE; unit = ubrk_next(m_iterator)) {
        int32_t rule = ubrk_getRuleStatus(m_iterator);
        BreakKind kind = rule >= UBRK_LINE_HARD && rule < UBRK_LINE_HARD_LIMIT ? BreakKind::Mandatory
                                                                                : BreakKind::Allowed;
        out.push_back({ m_codePointOfUnit[static_cast<std::size_t>(unit)], kind });
    }
    // Drop the text from the iterator: the buffer it points into is reused.
    status = U_ZERO_ERROR;
    ubrk_setText(m_iterator, nullptr, 0, &status);
    if (out.empty() || out.back().position != count)
        out.push_back({ count, BreakKind::Allowed });
}

} // namespace qh
