/*
 * Reads a line by moving one string view forward over the caller's characters, so nothing is
 * copied except by quoted(), and the words handed out stay valid only as long as that text does.
 */
#include "ScriptLine.h"

#include <charconv>

namespace qh::story {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmedFront(std::string_view text)
{
    size_t start = 0;
    while (start < text.size() && isSpace(text[start]))
        ++start;
    return text.substr(start);
}

} // namespace

std::string_view ScriptLine::word()
{
    m_rest = trimmedFront(m_rest);
    size_t end = 0;
    while (end < m_rest.size() && !isSpace(m_rest[end]))
        ++end;
    std::string_view word = m_rest.substr(0, end);
    m_rest.remove_prefix(end);
    return word;
}

std::string_view ScriptLine::peek() const
{
    ScriptLine copy(*this);
    return copy.word();
}

std::string_view ScriptLine::rest() const
{
    return trimmedFront(m_rest);
}

std::optional<std::string> ScriptLine::quoted()
{
    std::string_view text = rest();
    if (text.empty() || text.front() != '"')
        return std::nullopt;
    std::string value;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            // The line moves on only once the closing quote is found, which leaves it untouched
            // when the quote is missing.
            m_rest = text.substr(i + 1);
            return value;
        }
        // A backslash before any other character is kept as it stands: \n gives a backslash and an
        // n.
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\'))
            c = text[++i];
        value += c;
    }
    return std::nullopt;
}

std::optional<int32_t> ScriptLine::integer(std::string_view word)
{
    int32_t value = 0;
    // from_chars stops at the first character it cannot use, so 12x yields 12 with the pointer at
    // x and is refused below. It takes a leading minus but no plus.
    auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || result.ec != std::errc() || result.ptr != word.data() + word.size())
        return std::nullopt;
    return value;
}

} // namespace qh::story
