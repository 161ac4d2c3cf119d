/*
 * Finds the JSON token under a cursor and converts between byte offsets and editor or checker
 * positions, in text that may be half typed. tokenAt rescans from the first byte on each call and
 * keeps a stack of open brackets, so nothing is remembered between calls. It shares stringEnd with
 * tokenEnd, so both agree on where a string stops. The position functions walk UTF-8 by its lead
 * and continuation bytes, each counting columns in its own unit.
 */
#include "JsonCursor.h"

#include <algorithm>
#include <vector>

namespace qh::story {

namespace {

bool isNumberByte(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

bool isWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

struct Frame {
    bool object = false;
    bool expectKey = false;
    std::string key; // object: the last member name; array: the member holding the array
};

// A string from its opening quote to its closing quote, or to the line's end when it has none yet.
size_t stringEnd(std::string_view text, size_t start, bool& terminated)
{
    size_t j = start + 1;
    // A backslash takes the next byte with it, so an escaped quote does not close the string.
    while (j < text.size() && text[j] != '"' && text[j] != '\n')
        j += text[j] == '\\' ? 2 : 1;
    // A backslash as the last byte of the text moves j one past the end: in a three-byte text of
    // quote, letter, backslash, j goes 1, 2, 4 and is cut back to 3.
    j = std::min(j, text.size());
    terminated = j < text.size() && text[j] == '"';
    return terminated ? j + 1 : j;
}

} // namespace

size_t CursorToken::contentEnd() const
{
    if (kind == Kind::String && terminated)
        return end - 1;
    return end;
}

CursorToken tokenAt(std::string_view text, size_t offset)
{
    std::vector<Frame> stack;
    std::string pendingKey;
    // The member name a value at this point belongs to. An array frame starts with a copy of it,
    // so values in nested arrays still report the member that holds the outermost array.
    auto valueKey = [&]() -> std::string { return stack.empty() ? std::string() : stack.back().key; };
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (i > offset)
            break;
        if (c == '"') {
            CursorToken token;
            token.start = i;
            token.end = stringEnd(text, i, token.terminated);
            // For "b_g" in quotes at 0, end is 5 and the length is 5 - 1 - 0 - 1 = 3; without the
            // closing quote end is 4 and the length is again 3.
            token.text = std::string(text.substr(i + 1, token.end - (token.terminated ? 1 : 0) - i - 1));
            bool isKey = !stack.empty() && stack.back().object && stack.back().expectKey;
            // An unterminated string also claims the offset just past its last byte, which is
            // where the cursor sits while the string is being typed. After a closing quote the
            // cursor is outside.
            if (offset >= token.start && (offset < token.end || (!token.terminated && offset == token.end))) {
                token.kind = isKey ? CursorToken::Kind::Key : CursorToken::Kind::String;
                if (!isKey)
                    token.key = valueKey();
                return token;
            }
            if (isKey)
                pendingKey = token.text;
            i = token.end;
            continue;
        }
        if ((c >= '0' && c <= '9') || c == '-') {
            size_t j = i;
            while (j < text.size() && isNumberByte(text[j]))
                ++j;
            // The end is included, so a cursor right behind the last digit is still on the number.
            if (offset >= i && offset <= j) {
                CursorToken token;
                token.kind = CursorToken::Kind::Number;
                token.start = i;
                token.end = j;
                token.text = std::string(text.substr(i, j - i));
                token.key = valueKey();
                return token;
            }
            i = j;
            continue;
        }
        switch (c) {
        case '{':
            stack.push_back({true, true, {}});
            break;
        case '[':
            stack.push_back({false, false, valueKey()});
            break;
        case '}':
        // Either closer pops the top frame without checking that it matches, and an extra closer
        // on an empty stack is ignored, so unbalanced text does not stop the scan.
        case ']':
            if (!stack.empty())
                stack.pop_back();
            break;
        case ':':
            // Only the colon turns the pending string into the member name; until then the frame
            // keeps the previous one.
            if (!stack.empty() && stack.back().object) {
                stack.back().expectKey = false;
                stack.back().key = pendingKey;
            }
            break;
        case ',':
            if (!stack.empty() && stack.back().object)
                stack.back().expectKey = true;
            break;
        default:
            // Words such as true are skipped whole, or the digits inside a bare word like ch12
            // would start a number. The continue is needed because i is already past the word.
            if (isWordByte(c)) {
                while (i < text.size() && isWordByte(text[i]))
                    ++i;
                continue;
            }
            break;
        }
        ++i;
    }
    CursorToken none;
    none.start = none.end = offset;
    // Right after a colon this yields the member name, so an empty value place can be completed
    // too; where a member name is expected it stays empty.
    none.key = stack.empty() || (stack.back().object && stack.back().expectKey) ? std::string() : valueKey();
    return none;
}

size_t tokenEnd(std::string_view text, size_t offset)
{
    if (offset >= text.size())
        return text.size();
    size_t lineEnd = text.find('\n', offset);
    if (lineEnd == std::string_view::npos)
        lineEnd = text.size();
    size_t end = offset + 1;
    char c = text[offset];
    if (c == '"') {
        bool terminated = false;
        end = stringEnd(text, offset, terminated);
    } else if (isNumberByte(c)) {
        end = offset;
        while (end < text.size() && isNumberByte(text[end]))
            ++end;
    } else if (isWordByte(c)) {
        end = offset;
        while (end < text.size() && isWordByte(text[end]))
            ++end;
    }
    // The line limit matters when a backslash stands right before the line feed, because stringEnd
    // steps over both. The lower bound keeps the extent at least one byte long, even when offset
    // is on the line feed.
    return std::max(offset + 1, std::min(end, lineEnd));
}

size_t offsetOf(std::string_view text, EditorPos pos)
{
    size_t i = 0;
    // A line past the last one runs out at the end of the text.
    for (int line = 0; line < pos.line && i < text.size(); ++i) {
        if (text[i] == '\n')
            ++line;
    }
    int units = 0;
    while (i < text.size() && text[i] != '\n' && units < pos.character) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // Four-byte characters are two UTF-16 units. A position between those two units lands
        // after the character: for character 1, units jumps from 0 to 2 and i moves by 4.
        units += length == 4 ? 2 : 1;
        i = std::min(text.size(), i + length);
    }
    return i;
}

EditorPos editorPosOf(std::string_view text, size_t offset)
{
    offset = std::min(offset, text.size());
    EditorPos pos;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++pos.line;
            lineStart = i + 1;
        }
    }
    for (size_t i = lineStart; i < offset; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Only lead bytes count, so an offset in the middle of a character already includes that
        // character.
        if ((c & 0xC0) == 0x80)
            continue;
        pos.character += c >= 0xF0 ? 2 : 1;
    }
    return pos;
}

size_t offsetOf(std::string_view text, storycheck::SourcePos pos)
{
    if (!pos.known())
        return 0;
    size_t i = 0;
    for (uint32_t line = 1; line < pos.line && i < text.size(); ++i) {
        if (text[i] == '\n')
            ++line;
    }
    for (uint32_t column = 1; i < text.size() && text[i] != '\n' && column < pos.column;) {
        ++i;
        // The column grows only when the next byte starts a character, so i stops on a boundary.
        // With a two-byte letter followed by "a", column 2 gives offset 2.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++column;
    }
    return i;
}

} // namespace qh::story
