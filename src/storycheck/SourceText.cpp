/*
 * Finds the line and column of byte offsets and JSON nodes, and hands out single lines. The
 * constructor records where lines start, and at() searches that table. keyOf() and valueOf() first
 * recover a pointer into m_bytes from the views a node holds, so they can place only nodes whose
 * text lies in this object.
 */
#include "SourceText.h"

#include <algorithm>

namespace qh::storycheck {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

} // namespace

SourceText::SourceText(std::string file, std::string bytes)
    : m_file(std::move(file))
    , m_bytes(std::move(bytes))
{
    // "a\nbc" gives the starts 0 and 2. The entry for 0 is there even for an empty text, so at()
    // always finds a line.
    m_lineStarts.push_back(0);
    for (size_t i = 0; i < m_bytes.size(); ++i) {
        if (m_bytes[i] == '\n')
            m_lineStarts.push_back(i + 1);
    }
}

const json::Document& SourceText::parse()
{
    m_document = json::Document::parse(m_bytes);
    return m_document;
}

SourcePos SourceText::at(size_t offset) const
{
    offset = std::min(offset, m_bytes.size());
    auto next = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
    size_t lineIndex = static_cast<size_t>(next - m_lineStarts.begin()) - 1;
    uint32_t column = 1;
    // UTF-8 continuation bytes have the form 10xxxxxx and add nothing, so a two-byte letter moves
    // the column by one.
    for (size_t i = m_lineStarts[lineIndex]; i < offset; ++i)
        column += (static_cast<unsigned char>(m_bytes[i]) & 0xC0) != 0x80;
    return SourcePos{static_cast<uint32_t>(lineIndex + 1), column};
}

SourcePos SourceText::at(const char* p) const
{
    if (!p || !inside(p))
        return {};
    return at(static_cast<size_t>(p - m_bytes.data()));
}

const char* SourceText::keyStart(const json::Node& member) const
{
    // A name at the very start of the text has no byte before it, and stepping back to a quote
    // would leave the buffer.
    if (!member.hasName() || !inside(member.name().data()) || member.name().data() == m_bytes.data())
        return nullptr;
    return member.name().data() - 1; // the opening quote
}

const char* SourceText::openerBefore(const char* p, char opener) const
{
    if (!p)
        return nullptr;
    const char* begin = m_bytes.data();
    while (p > begin && isSpace(p[-1]))
        --p;
    return p > begin && p[-1] == opener ? p - 1 : nullptr;
}

const char* SourceText::valueStart(const json::Node& node) const
{
    if (node.hasName()) {
        const char* key = keyStart(node);
        if (!key)
            return nullptr;
        // The name holds no escapes (it is a view), so its closing quote ends it.
        const char* p = node.name().data() + node.name().size() + 1;
        const char* end = m_bytes.data() + m_bytes.size();
        while (p < end && (isSpace(*p) || *p == ':'))
            ++p;
        return p < end ? p : nullptr;
    }
    switch (node.kind()) {
    case json::NodeKind::String: {
        const char* data = node.stringValue().data();
        return data && inside(data) && data > m_bytes.data() ? data - 1 : nullptr;
    }
    case json::NodeKind::Object:
        // A container is found through its first child. For [["x"]] the string's quote leads to
        // the inner bracket and that one to the outer; an empty container has no place.
        return node.size() ? openerBefore(keyStart(*node.at(0)), '{') : nullptr;
    case json::NodeKind::Array:
        return node.size() ? openerBefore(valueStart(*node.at(0)), '[') : nullptr;
    default:
        return nullptr;
    }
}

SourcePos SourceText::keyOf(const json::Node& member) const
{
    return at(keyStart(member));
}

SourcePos SourceText::valueOf(const json::Node& node) const
{
    return at(valueStart(node));
}

std::string_view SourceText::line(uint32_t number) const
{
    if (number == 0 || number > m_lineStarts.size())
        return {};
    size_t start = m_lineStarts[number - 1];
    // Ends before the line feed; the last line has no following start and runs to the end of the
    // text.
    size_t end = number < m_lineStarts.size() ? m_lineStarts[number] - 1 : m_bytes.size();
    std::string_view text(m_bytes.data() + start, end - start);
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    return text;
}

} // namespace qh::storycheck
