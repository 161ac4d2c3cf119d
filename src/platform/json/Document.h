#pragma once

#include "platform/json/Arena.h"
#include "platform/json/Node.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qh::json {

struct ParseOptions {
    // Containers nested deeper than this are an error, so hostile input cannot exhaust the stack
    // of the parser or of anything that walks the tree recursively.
    size_t maxDepth = 512;
};

struct ParseError {
    size_t offset = 0; // byte offset of the fault in the text
    size_t line = 1;   // 1-based
    size_t column = 1; // 1-based, in bytes
    const char* message = "";

    // "message at line L, column C (offset O)"
    std::string describe() const;
};

// A parsed JSON text: RFC 8259 plus raw control characters inside strings (the save files hold
// raw line feeds). Bytes of strings are not checked to be UTF-8, so any text the dictionary
// writer produced reads back. Strings without escapes are views into the parsed text: the text
// must outlive the document.
class Document {
public:
    // Never throws; a text that is not JSON gives a document with error() set and a null root.
    static Document parse(std::string_view text, const ParseOptions& options = {});

    Document() = default;
    Document(Document&&) noexcept = default;
    Document& operator=(Document&&) noexcept = default;

    bool ok() const noexcept { return !m_error.has_value(); }
    const std::optional<ParseError>& error() const noexcept { return m_error; }
    const Node& root() const noexcept { return m_root; }

private:
    Arena m_arena;
    Node m_root;
    std::optional<ParseError> m_error;
};

} // namespace qh::json
