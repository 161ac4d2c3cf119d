/*
 * Checks and reads the text in one forward pass. parse() starts parseValue(), which picks a reader
 * by the first byte; the container readers call it again for what they hold. m_p is the shared
 * cursor, and a reader that succeeds leaves it just past its value. Finished children wait on
 * m_stack until finishContainer() moves them into the arena; strings with escapes are decoded into
 * the arena too, while plain ones point into the text. A false return travels straight up, and
 * error() then works out the position from what fail() kept.
 */
#include "platform/json/Parser.h"

#include "platform/json/ByteScan.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace qh::json {

namespace {

// One comparison covers both ends: a byte below '0' wraps to a large unsigned value, as '/' gives
// 255.
inline bool isDigit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }

inline int hexValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four hex digits at p, or -1.
inline int readHex4(const char* p) noexcept
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        int digit = hexValue(p[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Writes one to four bytes and returns the new end; the caller provides the room. 0xE9 takes the
// second branch and becomes C3 A9.
inline char* writeUtf8(char* out, uint32_t codePoint) noexcept
{
    if (codePoint < 0x80) {
        *out++ = static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

} // namespace

Parser::Parser(std::string_view text, const ParseOptions& options, Arena& arena)
    : m_begin(text.data())
    , m_p(text.data())
    , m_end(text.data() + text.size())
    , m_maxDepth(options.maxDepth)
    , m_arena(arena)
{
    m_stack.reserve(64);
}

bool Parser::parse(Node& root)
{
    // Nodes keep lengths and child counts in 32 bits. Neither can exceed the size of the text, so
    // this one check covers the narrowing casts further down.
    if (static_cast<size_t>(m_end - m_begin) > std::numeric_limits<uint32_t>::max())
        return fail(m_begin, "text too large");
    // A byte order mark is tolerated: content files may come from editors that add one.
    if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
        m_p += 3;
    skipWhitespace();
    if (m_p == m_end)
        return fail(m_p, "empty text");
    // Depth 0 is outside any container, so a root array or object has depth 1. With maxDepth 1,
    // [1] is read and [[1]] is refused.
    if (!parseValue(root, 0))
        return false;
    skipWhitespace();
    if (m_p != m_end)
        return fail(m_p, "unexpected text after the root value");
    return true;
}

// Line and column are counted here, from the start of the text, so the parse itself need not track
// them. Without a fault the defaults come back. A byte order mark counts as three columns.
ParseError Parser::error() const
{
    ParseError error;
    if (!m_errorAt)
        return error;
    error.offset = static_cast<size_t>(m_errorAt - m_begin);
    error.message = m_errorMessage;
    for (const char* p = m_begin; p < m_errorAt; ++p) {
        if (*p == '\n') {
            ++error.line;
            error.column = 1;
        } else {
            ++error.column;
        }
    }
    return error;
}

// Keeps the first fault only, and returns false so that callers can return its result directly.
// The message is stored as a pointer, so it must outlive the ParseError; string literals do.
bool Parser::fail(const char* at, const char* message) noexcept
{
    if (!m_errorAt) {
        m_errorAt = at;
        m_errorMessage = message;
    }
    return false;
}

void Parser::skipWhitespace() noexcept
{
    while (m_p < m_end) {
        char c = *m_p;
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            return;
        ++m_p;
    }
}

// Expects white space to be skipped already. The depth passed in is that of the enclosing
// container, and out may be partly filled when this returns false.
bool Parser::parseValue(Node& out, size_t depth)
{
    if (m_p == m_end)
        return fail(m_p, "unexpected end of text");
    switch (*m_p) {
    case '"':
        out.m_kind = NodeKind::String;
        return parseString(out.m_value.string, out.m_length);
    case '{':
        return parseObject(out, depth + 1);
    case '[':
        return parseArray(out, depth + 1);
    case 't':
        return parseLiteral("true", out, NodeKind::Bool, true);
    case 'f':
        return parseLiteral("false", out, NodeKind::Bool, false);
    case 'n':
        return parseLiteral("null", out, NodeKind::Null, false);
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        return parseNumber(out);
    default:
        return fail(m_p, "unexpected character");
    }
}

bool Parser::parseObject(Node& out, size_t depth)
{
    if (depth > m_maxDepth)
        return fail(m_p, "nesting too deep");
    // Kept so that an unterminated object is reported at its opening brace, not at the end of the
    // text.
    const char* open = m_p++;
    // Entries below base belong to containers that are still open and must stay untouched.
    size_t base = m_stack.size();
    skipWhitespace();
    if (m_p < m_end && *m_p == '}') {
        ++m_p;
        finishContainer(out, NodeKind::Object, base);
        return true;
    }
    for (;;) {
        if (m_p == m_end)
            return fail(open, "unterminated object");
        if (*m_p != '"')
            return fail(m_p, "expected a member name");
        Node member;
        member.m_hasName = true;
        // Names go through the same reader as string values, so escapes work in them as well.
        if (!parseString(member.m_name, member.m_nameLength))
            return false;
        skipWhitespace();
        if (m_p == m_end || *m_p != ':')
            return fail(m_p, "expected ':' after a member name");
        ++m_p;
        skipWhitespace();
        if (!parseValue(member, depth))
            return false;
        // Pushed only once complete: while the value was parsed, nested containers used the stack
        // above base and took their entries off again.
        m_stack.push_back(member);
        skipWhitespace();
        if (m_p == m_end)
            return fail(open, "unterminated object");
        if (*m_p == ',') {
            ++m_p;
            skipWhitespace();
            // Back to the name check, which refuses a trailing comma: in {"a":1,} the '}' is not a
            // quote.
            continue;
        }
        if (*m_p != '}')
            return fail(m_p, "expected ',' or '}' after a member");
        ++m_p;
        break;
    }
    finishContainer(out, NodeKind::Object, base);
    return true;
}

// Works as parseObject() does, without names. A trailing comma is refused by parseValue(), which
// has no case for ']'.
bool Parser::parseArray(Node& out, size_t depth)
{
    if (depth > m_maxDepth)
        return fail(m_p, "nesting too deep");
    const char* open = m_p++;
    size_t base = m_stack.size();
    skipWhitespace();
    if (m_p < m_end && *m_p == ']') {
        ++m_p;
        finishContainer(out, NodeKind::Array, base);
        return true;
    }
    for (;;) {
        if (m_p == m_end)
            return fail(open, "unterminated array");
        Node element;
        if (!parseValue(element, depth))
            return false;
        m_stack.push_back(element);
        skipWhitespace();
        if (m_p == m_end)
            return fail(open, "unterminated array");
        if (*m_p == ',') {
            ++m_p;
            skipWhitespace();
            continue;
        }
        if (*m_p != ']')
            return fail(m_p, "expected ',' or ']' after an element");
        ++m_p;
        break;
    }
    finishContainer(out, NodeKind::Array, base);
    return true;
}

// Moves the entries from base upwards into one arena block and cuts the stack back. For [1,[2,3]]
// the inner array has base 1 and takes 2 and 3; it is then pushed itself, and the outer array
// takes two nodes from base 0. An empty container gets a null pointer and length 0.
void Parser::finishContainer(Node& out, NodeKind kind, size_t base)
{
    size_t count = m_stack.size() - base;
    Node* children = nullptr;
    if (count) {
        children = m_arena.allocateArray<Node>(count);
        // A flat copy is enough: grandchildren already lie in the arena, so the pointers to them
        // stay valid when the stack shrinks or reallocates.
        std::memcpy(static_cast<void*>(children), m_stack.data() + base, count * sizeof(Node));
        m_stack.resize(base);
    }
    out.m_kind = kind;
    out.m_value.children = children;
    out.m_length = static_cast<uint32_t>(count);
}

// Expects m_p on the opening quote. Without a backslash the result is a view into the text and
// nothing is copied.
bool Parser::parseString(const char*& data, uint32_t& length)
{
    const char* open = m_p;
    const char* start = m_p + 1;
    const char* at = findQuoteOrBackslash(start, m_end);
    if (at == m_end)
        return fail(open, "unterminated string");
    if (*at == '"') {
        data = start;
        length = static_cast<uint32_t>(at - start);
        m_p = at + 1;
        return true;
    }
    // Escapes: find the closing quote first, which bounds the unescaped size.
    const char* close = at;
    // Stepping two bytes over a backslash and its partner keeps an escaped quote from ending the
    // string. In a\"b" the scan stops at index 1, resumes at 3 and finds the closing quote at 4.
    for (;;) {
        close = findQuoteOrBackslash(close, m_end);
        if (close == m_end)
            return fail(open, "unterminated string");
        if (*close == '"')
            break;
        // A backslash as the last byte has no partner, and the step would pass m_end.
        if (m_end - close < 2)
            return fail(open, "unterminated string");
        close += 2;
    }
    if (!unescape(start, close, data, length))
        return false;
    m_p = close + 1;
    return true;
}

// Decodes [from, to) into the arena. The scan in parseString() has paired each backslash with a
// byte before to, so reading the byte after one stays in range.
bool Parser::unescape(const char* from, const char* to, const char*& data, uint32_t& length)
{
    char* buffer = m_arena.allocateArray<char>(static_cast<size_t>(to - from));
    char* out = buffer;
    const char* p = from;
    while (p < to) {
        // Copies the whole run up to the next backslash at once instead of byte by byte.
        const char* backslash = static_cast<const char*>(std::memchr(p, '\\', static_cast<size_t>(to - p)));
        const char* runEnd = backslash ? backslash : to;
        std::memcpy(out, p, static_cast<size_t>(runEnd - p));
        out += runEnd - p;
        if (!backslash)
            break;
        p = backslash + 1;
        switch (*p) {
        case '"': *out++ = '"'; break;
        case '\\': *out++ = '\\'; break;
        case '/': *out++ = '/'; break;
        case 'b': *out++ = '\b'; break;
        case 'f': *out++ = '\f'; break;
        case 'n': *out++ = '\n'; break;
        case 'r': *out++ = '\r'; break;
        case 't': *out++ = '\t'; break;
        case 'u': {
            // p is on the 'u', so five bytes are needed: it and four digits.
            int unit = to - p >= 5 ? readHex4(p + 1) : -1;
            if (unit < 0)
                return fail(backslash, "invalid \\u escape");
            uint32_t codePoint = static_cast<uint32_t>(unit);
            // Leaves p on the last digit; the increment after the switch steps off it, as for the
            // one-letter escapes.
            p += 4;
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return fail(backslash, "lone low surrogate in \\u escape");
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                int low = to - p >= 7 && p[1] == '\\' && p[2] == 'u' ? readHex4(p + 3) : -1;
                if (low < 0xDC00 || low > 0xDFFF)
                    return fail(backslash, "high surrogate without a low surrogate");
                // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                codePoint = 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00);
                p += 6;
            }
            out = writeUtf8(out, codePoint);
            break;
        }
        default:
            return fail(backslash, "invalid escape");
        }
        ++p;
    }
    data = buffer;
    length = static_cast<uint32_t>(out - buffer);
    return true;
}

// Checks the JSON grammar by hand, since from_chars also takes forms such as "1." or "inf". The
// cursor moves only once the whole number has been scanned.
bool Parser::parseNumber(Node& out)
{
    const char* start = m_p;
    const char* p = m_p;
    bool negative = *p == '-';
    if (negative)
        ++p;
    if (p == m_end || !isDigit(*p))
        return fail(start, "invalid number");
    uint64_t integer = 0;
    int integerDigits = 0;
    // A leading zero stands alone: in 012 the number ends after the 0, and the caller refuses the
    // 1.
    bool zeroInteger = *p == '0';
    if (zeroInteger) {
        ++p;
    } else {
        while (p < m_end && isDigit(*p)) {
            // Nineteen digits fit in 64 bits. Further ones are only counted, and the sum is not
            // used beyond 15 digits anyway.
            if (integerDigits < 19)
                integer = integer * 10 + static_cast<uint64_t>(*p - '0');
            ++integerDigits;
            ++p;
        }
    }
    bool isInteger = true;
    // Zeros between the point and the first other digit; they give the magnitude when the integer
    // part is 0.
    int leadingFractionZeros = 0;
    if (p < m_end && *p == '.') {
        ++p;
        if (p == m_end || !isDigit(*p))
            return fail(p, "expected a digit after the decimal point");
        isInteger = false;
        bool seenNonZero = false;
        while (p < m_end && isDigit(*p)) {
            if (*p != '0')
                seenNonZero = true;
            else if (!seenNonZero)
                ++leadingFractionZeros;
            ++p;
        }
    }
    long exponent = 0;
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < m_end && (*p == '+' || *p == '-'))
            negativeExponent = *p++ == '-';
        if (p == m_end || !isDigit(*p))
            return fail(p, "expected a digit in the exponent");
        isInteger = false;
        while (p < m_end && isDigit(*p)) {
            // Stops growing at six digits, so a long exponent cannot overflow; that is already far
            // outside double range.
            if (exponent < 100000)
                exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    m_p = p;
    out.m_kind = NodeKind::Number;
    // Integers of up to 15 digits are exact in a double; no need for the general conversion.
    if (isInteger && integerDigits <= 15) {
        double value = static_cast<double>(integer);
        // Negating the double rather than the integer keeps the sign of -0.
        out.m_value.number = negative ? -value : value;
        return true;
    }
    double value = 0;
    auto [end, errc] = std::from_chars(start, p, value, std::chars_format::general);
    if (errc == std::errc::result_out_of_range) {
        // Decimal magnitude decides between overflow and underflow.
        long magnitude = (zeroInteger ? -static_cast<long>(leadingFractionZeros) : integerDigits) + exponent;
        // 1e400 has magnitude 1 + 400 and becomes infinity; 0.005e-400 has -2 - 400 and becomes 0.
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative)
            value = -value;
    } else if (errc != std::errc() || end != p) {
        return fail(start, "invalid number");
    }
    out.m_value.number = value;
    return true;
}

// Compares only the word itself. In "truex" the literal is accepted, and the caller then refuses
// the x.
bool Parser::parseLiteral(std::string_view word, Node& out, NodeKind kind, bool value)
{
    if (static_cast<size_t>(m_end - m_p) < word.size() || std::memcmp(m_p, word.data(), word.size()) != 0)
        return fail(m_p, "invalid literal");
    m_p += word.size();
    out.m_kind = kind;
    if (kind == NodeKind::Bool)
        out.m_value.boolean = value;
    return true;
}

} // namespace qh::json
