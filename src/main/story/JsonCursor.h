#pragma once

#include "SourceText.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qh::story {

// What sits at a place in a JSON text the writer is typing, found by a forgiving forward scan (the
// text is often not valid JSON while it is being edited): the string or number there and the
// member it is the value of, so that "nextto": "b_g| asks for a label.
struct CursorToken {
    enum class Kind { None, Key, String, Number };
    Kind kind = Kind::None;
    size_t start = 0; // the token's first byte (a string's opening quote)
    size_t end = 0;   // one past its last byte (past a string's closing quote when it has one)
    std::string text; // a string's raw content or a number's digits
    std::string key;  // the member this value belongs to, through arrays; "" at the top or for a key

    // A string's content without its quotes.
    size_t contentStart() const { return kind == Kind::String ? start + 1 : start; }
    size_t contentEnd() const;
    bool terminated = false;
};

CursorToken tokenAt(std::string_view text, size_t offset);

// One past the end of the token that starts at offset (a string, a number, a word), or offset + 1;
// never past the end of its line. Marks a problem's extent from where the checker places it.
size_t tokenEnd(std::string_view text, size_t offset);

// Places in editor terms: the protocol counts 0-based lines and UTF-16 code units in a line.
struct EditorPos {
    int line = 0;
    int character = 0;
};
size_t offsetOf(std::string_view text, EditorPos pos);
EditorPos editorPosOf(std::string_view text, size_t offset);
// The checker's 1-based line and code-point column as a byte offset (0 when unknown).
size_t offsetOf(std::string_view text, storycheck::SourcePos pos);

} // namespace qh::story
