#include "platform/text/SimpleLineBreaks.h"

#include <array>

namespace qh {

namespace {

// The line break classes of the covered characters. OpenWide is an opening bracket of East Asian
// width (no rule keeps it to a letter before it); CloseParen is ")" and "]".
enum Lb : std::uint8_t {
    Unknown,
    Alphabetic,
    Numeric,
    Space,
    InfixSeparator,
    Exclamation,
    Quotation,
    Open,
    OpenWide,
    Close,
    CloseParen,
    Ideographic,
    Nonstarter,
    Inseparable,
    MandatoryBreak,
    CarriageReturn,
    LineFeed,
    kClassCount,
};

constexpr std::array<std::uint8_t, 128> asciiClasses = [] {
    std::array<std::uint8_t, 128> table {};
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = table[c - 'a' + 'A'] = Alphabetic;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = Numeric;
    table[' '] = Space;
    table[','] = table['.'] = table[':'] = table[';'] = InfixSeparator;
    table['!'] = table['?'] = Exclamation;
    table['"'] = table['\''] = Quotation;
    table['('] = table['['] = table['{'] = Open;
    table[')'] = table[']'] = CloseParen;
    table['}'] = Close;
    table['\n'] = LineFeed;
    table['\r'] = CarriageReturn;
    table[0x0B] = table[0x0C] = MandatoryBreak;
    return table;
}();

} // namespace

const std::array<std::uint8_t, 128> SimpleLineBreaks::kAscii = asciiClasses;

std::uint8_t SimpleLineBreaks::classOfOther(char32_t c)
{
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF))
        return Ideographic;
    // Small kana and the prolonged sound mark never start a line (the strict Japanese rules).
    switch (c) {
    case 0x3041: case 0x3043: case 0x3045: case 0x3047: case 0x3049: case 0x3063: case 0x3083: case 0x3085:
    case 0x3087: case 0x308E: case 0x3095: case 0x3096: case 0x30A1: case 0x30A3: case 0x30A5: case 0x30A7:
    case 0x30A9: case 0x30C3: case 0x30E3: case 0x30E5: case 0x30E7: case 0x30EE: case 0x30F5: case 0x30F6:
    case 0x30FC:
        return Nonstarter;
    default:
        break;
    }
    if ((c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA))
        return Ideographic;
    if (c >= 0xC0 && c <= 0xFF)
        return c == 0xD7 || c == 0xF7 ? Unknown : Alphabetic;
    if ((c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A))
        return Ideographic;
    switch (c) {
    case 0x3006: // 〆
    case 0x3007: // 〇
        return Ideographic;
    case 0x3005: // 々
    case 0x309D: // ゝ
    case 0x309E: // ゞ
    case 0x30FD: // ヽ
    case 0x30FE: // ヾ
    case 0x30FB: // ・
    case 0x301C: // 〜
    case 0xFF1A: // ：
    case 0xFF1B: // ；
        return Nonstarter;
    case 0x3001: // 、
    case 0x3002: // 。
    case 0x300D: // 」
    case 0x300F: // 』
    case 0x3011: // 】
    case 0xFF09: // ）
    case 0xFF0C: // ，
    case 0xFF0E: // ．
        return Close;
    case 0x300C: // 「
    case 0x300E: // 『
    case 0x3010: // 【
    case 0xFF08: // （
        return OpenWide;
    case 0xFF01: // ！
    case 0xFF1F: // ？
        return Exclamation;
    case 0x2026: // …
    case 0x2025: // ‥
        return Inseparable;
    case 0x85:
    case 0x2028:
    case 0x2029:
        return MandatoryBreak;
    default:
        return Unknown;
    }
}

namespace {

constexpr bool isHard(int c)
{
    return c == MandatoryBreak || c == CarriageReturn || c == LineFeed;
}

// The rules in their order, for the pair (a, b) where before is the class before the spaces
// that a may be one of (before == a otherwise). A separator after spaces that starts a number
// (" .5") is decided by the caller.
constexpr bool breaksBetween(int before, int a, int b)
{
    if (a == CarriageReturn && b == LineFeed)
        return false;
    if (isHard(a))
        return true;
    if (isHard(b) || b == Space)
        return false;
    if (b == Close || b == CloseParen || b == Exclamation || b == InfixSeparator)
        return false;
    if (before == Open || before == OpenWide) // an opening bracket keeps what follows, spaces or not
        return false;
    if (before == Quotation && (b == Open || b == OpenWide))
        return false;
    if ((before == Close || before == CloseParen) && b == Nonstarter)
        return false;
    if (a == Space)
        return true;
    if (a == Quotation || b == Quotation || b == Nonstarter || b == Inseparable)
        return false;
    if ((a == Alphabetic || a == Numeric) && (b == Alphabetic || b == Numeric))
        return false;
    if (a == InfixSeparator && (b == Alphabetic || b == Numeric))
        return false;
    if ((a == Alphabetic || a == Numeric) && b == Open)
        return false;
    if (a == CloseParen && (b == Alphabetic || b == Numeric))
        return false;
    return true;
}

static_assert(Space == SimpleLineBreaks::kSpace && CarriageReturn == SimpleLineBreaks::kCarriageReturn
    && LineFeed == SimpleLineBreaks::kLineFeed && MandatoryBreak == SimpleLineBreaks::kMandatoryBreak
    && Unknown == SimpleLineBreaks::kNotCovered);

using PairTable = std::array<std::array<bool, kClassCount>, kClassCount>;

// [first][b]: for a pair without spaces first is a, after spaces it is the class before them.
constexpr PairTable pairTable(bool afterSpaces)
{
    PairTable table {};
    for (int first = 0; first < kClassCount; ++first)
        for (int b = 0; b < kClassCount; ++b)
            table[first][b] = breaksBetween(first, afterSpaces ? int { Space } : first, b);
    return table;
}

constexpr PairTable kAfter = pairTable(false);
constexpr PairTable kAfterSpaces = pairTable(true);

} // namespace

bool SimpleLineBreaks::breaksBefore(const std::uint8_t* classes, std::uint32_t size, std::uint32_t position)
{
    if (position == 0 || position > size)
        return false;
    if (position == size)
        return true;
    std::uint8_t a = classes[position - 1];
    std::uint8_t b = classes[position];
    if (a != Space)
        return kAfter[a][b];
    // The class before the run of spaces decides what may follow it.
    std::uint32_t at = position - 1;
    while (at > 0 && classes[at] == Space)
        --at;
    std::uint8_t before = classes[at];
    if (b == InfixSeparator) // stays with what it follows, unless spaces set it off before a digit
        return position + 1 < size && classes[position + 1] == Numeric && before != Open && before != OpenWide;
    return kAfterSpaces[before][b];
}

void SimpleLineBreaks::findAll(const std::vector<std::uint8_t>& classes, std::vector<std::uint32_t>& out)
{
    out.clear();
    auto size = static_cast<std::uint32_t>(classes.size());
    for (std::uint32_t position = 1; position < size; ++position) {
        if (breaksBefore(classes.data(), size, position))
            out.push_back(position);
    }
    out.push_back(size);
}

} // namespace qh
