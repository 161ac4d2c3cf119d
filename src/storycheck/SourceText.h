#pragma once

#include "platform/json/Document.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qh::storycheck {

// A place in a content file: 1-based line and column, the column counted in characters (UTF-8
// code points) as editors count them. Line 0 means the place is not known.
struct SourcePos {
    uint32_t line = 0;
    uint32_t column = 0;

    bool known() const { return line > 0; }
    bool operator==(const SourcePos&) const = default;
    auto operator<=>(const SourcePos&) const = default;
};

// One content file's bytes and its parse. The JSON reader keeps member names and unescaped
// strings as views into the text, so a node's place in the file is found from those views: a
// member from its name, an object or array from its first child, a string from its bytes.
class SourceText {
public:
    SourceText(std::string file, std::string bytes);
    SourceText(const SourceText&) = delete;
    SourceText& operator=(const SourceText&) = delete;

    const std::string& file() const { return m_file; }
    const std::string& bytes() const { return m_bytes; }
    // Parses the text the way the game does; the document's views point into this object.
    const json::Document& parse();
    const json::Document& document() const { return m_document; }

    SourcePos at(size_t offset) const;
    // Unknown for a pointer outside the text (an unescaped copy made by the reader).
    SourcePos at(const char* p) const;
    // Where a member's name starts (its opening quote).
    SourcePos keyOf(const json::Node& member) const;
    // Where a value starts: after the name for a member; an element when it is a string or a
    // container with a placeable first child. Unknown otherwise.
    SourcePos valueOf(const json::Node& node) const;
    // The text of a line without its line break ("" when out of range).
    std::string_view line(uint32_t number) const;

private:
    bool inside(const char* p) const { return p >= m_bytes.data() && p <= m_bytes.data() + m_bytes.size(); }
    const char* keyStart(const json::Node& member) const;
    const char* valueStart(const json::Node& node) const;
    // Steps back over white space from p to the byte before it that opens a container.
    const char* openerBefore(const char* p, char opener) const;

    std::string m_file;
    std::string m_bytes;
    std::vector<size_t> m_lineStarts;
    json::Document m_document;
};

} // namespace qh::storycheck
