/*
 * Parses a text into a document that owns its nodes' storage, and formats the place of a fault for
 * people to read.
 */
#include "platform/json/Document.h"

#include "platform/json/Parser.h"

#include <cstdio>

namespace qh::json {

std::string ParseError::describe() const
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%s at line %zu, column %zu (offset %zu)", message, line, column, offset);
    return buffer;
}

Document Document::parse(std::string_view text, const ParseOptions& options)
{
    Document document;
    Parser parser(text, options, document.m_arena);
    if (!parser.parse(document.m_root)) {
        // "1 x" fails after the root already became 1, so reset it.
        document.m_root = Node();
        document.m_error = parser.error();
    }
    return document;
}

} // namespace qh::json
