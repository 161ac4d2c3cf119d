/*
 * Turns one saved object, an engine dictionary or a JSON node, into a SavedRecord. Both from()
 * functions pass members through SavedValue::of() to store(), which fills a fixed slot or hands
 * the name to storeOther(). Text becomes a number only when asInt() or asTime() is called. Texts,
 * names and feed entries are held as views and pointers, so the source must outlive the record.
 */
#include "engine/SavedRecord.h"

#include "engine/KeyIndex.h"

#include "platform/core/Array.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Float.h"
#include "platform/core/String.h"
#include "platform/json/Node.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace qh {

namespace {

// The order must match SavedRecord::Key, because store() uses a name's position here as the slot
// in m_values.
constexpr std::string_view kKeyNames[SavedRecord::KeyCount] = {
    "aid", "idx", "posttime", "like", "select", "selecttime", "readime", "dinput", "as", "ta", "iptc", "wparam", "mparam",
    "_isHintEnd", "_hintNum", "dispaid", "srt", "pending", "new", "lastmsgid", "nextmsgid", "nextposttime", "lastposttime",
    "lastwallid", "nextwallid", "nextwalltime", "newsfeed",
};
// In the order of SavedRecord::Indexed, whose values pick the list in m_indexed.
constexpr std::string_view kIndexedNames[SavedRecord::IndexedCount] = { "ipts", "iptt", "hintt" };

// Truncated toward zero by the conversion; only values beyond the range need care.
int32_t saturate(double value)
{
    // NaN fails both range comparisons below, and converting it to an integer is undefined.
    if (std::isnan(value))
        return 0;
    // Both int 32 limits are exact as doubles. The range is tested before the cast because casting
    // a value outside it is undefined.
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t saturate(long long value)
{
    return static_cast<int32_t>(std::clamp<long long>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The whole text as a decimal integer of at most 18 digits (what the writer stores), which
// cannot overflow.
std::optional<long long> wholeInteger(std::string_view text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    const bool negative = p != end && *p == '-';
    p += negative ? 1 : 0;
    // A lone "-" has no digits and is refused. Eighteen digits stay below 10^18, well within long
    // long.
    if (p == end || end - p > 18)
        return std::nullopt;
    long long value = 0;
    for (; p != end; ++p) {
        // Characters below '0' wrap round to huge unsigned values, so the single test against 9
        // refuses them too.
        unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
        if (digit > 9)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// strtoll(text, nullptr, 10) on a text that is not zero-terminated.
long long leadingInteger(std::string_view text)
{
    // Fast path for the usual stored form. Text such as " 42", "+5" or "12abc" falls through to
    // the slower scan, which gives 42, 5 and 12; text with no leading number gives 0.
    if (auto value = wholeInteger(text))
        return *value;
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    unsigned long long magnitude = 0;
    // The negative range reaches one further than the positive one, so the limit depends on the
    // sign.
    const unsigned long long limit = negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
    // Eighteen digits cannot overflow; only longer numbers need the check.
    for (size_t digits = 0; i < text.size() && isDigit(text[i]); ++i, ++digits) {
        unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Tests magnitude * 10 + digit > limit without computing the product. For a positive
        // number with magnitude 922337203685477580, digit 7 gives a bound of 922337203685477580
        // and passes, while digit 8 gives 922337203685477579 and the result is held at LLONG_MAX.
        if (digits >= 18 && magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    // The magnitude of LLONG_MIN does not fit a long long, so it cannot be cast and then negated
    // like the others.
    if (negative)
        return magnitude == static_cast<unsigned long long>(LLONG_MAX) + 1 ? LLONG_MIN : -static_cast<long long>(magnitude);
    return static_cast<long long>(magnitude);
}

// Plain decimal digits (what the writer stores), at most 15 so that a floating read is exact.
std::optional<long long> plainInteger(std::string_view text)
{
    // The sign is not counted as a digit. Fifteen digits stay below 2^53, so the integer path
    // gives the same value as strtod would.
    size_t digits = text.size() - (!text.empty() && text.front() == '-' ? 1 : 0);
    return digits <= 15 ? wholeInteger(text) : std::nullopt;
}

double leadingDouble(std::string_view text)
{
    // strtod needs a terminating zero, which a view does not promise. Texts of up to 63 bytes are
    // copied to the stack, and longer ones to the heap.
    char buffer[64];
    if (text.size() < sizeof buffer) {
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = '\0';
        return std::strtod(buffer, nullptr);
    }
    std::string copy(text);
    return std::strtod(copy.c_str(), nullptr);
}

// "ipts12" -> 12 for the canonical decimal form only, as the writer builds these keys.
bool indexOf(std::string_view digits, size_t& index)
{
    // Leading zeros are refused so that "ipts07" is not taken for "ipts7"; it counts as a
    // separate, unread key. A bare "ipts" is refused too.
    if (digits.empty() || digits.size() > 18 || (digits.size() > 1 && digits.front() == '0'))
        return false;
    index = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        index = index * 10 + static_cast<size_t>(c - '0');
    }
    return true;
}

} // namespace

int32_t SavedValue::asInt(int32_t fallback) const
{
    switch (kind) {
    case Kind::Absent: return fallback;
    // Reading stops at the first character that is not a digit, so "1e3" gives 1 here but 1000
    // from asTime().
    case Kind::String: return saturate(leadingInteger(text));
    case Kind::Number: return saturate(number);
    case Kind::Other: return 0;
    }
    return 0;
}

int32_t SavedValue::asTime(int32_t fallback) const
{
    switch (kind) {
    case Kind::Absent: return fallback;
    case Kind::String:
        // Plain digits skip the floating read. Other forms go through strtod, so "12.9" gives 12.
        if (auto value = plainInteger(text))
            return saturate(*value);
        return saturate(leadingDouble(text));
    case Kind::Number: return saturate(number);
    case Kind::Other: return 0;
    }
    return 0;
}

std::string_view SavedValue::asString(std::string_view fallback) const
{
    // Numbers are not turned into text; they give the fallback like an absent value.
    return kind == Kind::String ? text : fallback;
}

SavedValue SavedValue::of(const Object* object)
{
    // Starts as Absent, which is what a null object returns.
    SavedValue value;
    if (!object)
        return value;
    if (auto* text = objectCast<String>(object)) {
        value.kind = Kind::String;
        value.text = text->value();
    } else if (auto* number = objectCast<Float>(object)) {
        value.kind = Kind::Number;
        value.number = number->doubleValue();
    } else {
        value.kind = Kind::Other;
    }
    return value;
}

SavedValue SavedValue::of(const json::Node& node)
{
    SavedValue value;
    switch (node.kind()) {
    // Null leaves the value Absent, so readers take their fallback, whereas a bool, array or
    // object becomes Other and reads as 0.
    case json::NodeKind::Null: break;
    case json::NodeKind::String:
        value.kind = Kind::String;
        value.text = node.stringValue();
        break;
    case json::NodeKind::Number:
        value.kind = Kind::Number;
        value.number = node.numberValue();
        break;
    default: value.kind = Kind::Other; break;
    }
    return value;
}

namespace {

const KeyIndex& keyIndex()
{
    // Built once, on first use, and shared by all records. The names are literals, so the views
    // stay valid for the whole run.
    static const KeyIndex index(std::vector<std::string_view>(std::begin(kKeyNames), std::end(kKeyNames)));
    return index;
}

} // namespace

int SavedRecord::store(std::string_view name, const SavedValue& value)
{
    int key = keyIndex().find(name);
    if (key < 0) {
        storeOther(name, value);
        return -1;
    }
    // Only an empty slot raises the count, so a repeated key replaces its value and is still
    // counted once.
    if (!m_values[key].present())
        ++m_keyCount;
    m_values[key] = value;
    return key;
}

void SavedRecord::storeOther(std::string_view name, const SavedValue& value)
{
    for (uint8_t kind = 0; kind < IndexedCount; ++kind) {
        size_t position = 0;
        // "iptt3" matches the second prefix and is stored at position 3. A prefix followed by
        // anything but a canonical index ends up in m_otherKeys.
        if (name.starts_with(kIndexedNames[kind]) && indexOf(name.substr(kIndexedNames[kind].size()), position)) {
            auto& values = m_indexed[kind];
            // Positions are kept in order of arrival and may have gaps, so they are searched for
            // rather than used as subscripts.
            auto found = std::find_if(values.begin(), values.end(), [&](const auto& item) { return item.first == position; });
            if (found != values.end()) {
                found->second = value;
            } else {
                values.emplace_back(position, value);
                ++m_keyCount;
            }
            return;
        }
    }
    // Only the name is kept, to count it once; the value is dropped. A record with "aid" twice,
    // "ipts0" and one unread name has a keyCount() of 3.
    if (std::find(m_otherKeys.begin(), m_otherKeys.end(), name) == m_otherKeys.end()) {
        m_otherKeys.push_back(name);
        ++m_keyCount;
    }
}

SavedValue SavedRecord::indexed(Indexed kind, size_t index) const
{
    for (const auto& [at, value] : m_indexed[kind]) {
        if (at == index)
            return value;
    }
    return {};
}

SavedRecord SavedRecord::from(const Dictionary& dictionary)
{
    SavedRecord record;
    for (const auto& entry : dictionary) {
        if (record.store(entry.key, SavedValue::of(entry.value.get())) == Newsfeed) {
            // The last "newsfeed" wins even when it is not a list, so entries from an earlier one
            // must go first.
            record.m_feedDictionaries.clear();
            if (auto* list = objectCast<Array>(entry.value.get())) {
                for (const auto& element : *list) {
                    // Elements that are not dictionaries are skipped, so positions here can differ
                    // from those in the saved list.
                    if (auto* saved = objectCast<Dictionary>(element.get()))
                        record.m_feedDictionaries.push_back(saved);
                }
            }
        }
    }
    return record;
}

SavedRecord SavedRecord::from(const json::Node& object)
{
    SavedRecord record;
    for (const json::Node& member : object.children()) {
        // A null member converts to nothing and is left out, as in the dictionaries.
        if (member.isNull())
            continue;
        if (record.store(member.name(), SavedValue::of(member)) == Newsfeed) {
            // A repeated "newsfeed" replaces the earlier list, but a null one was skipped above
            // and leaves that list in place.
            record.m_feedNodes.clear();
            for (const json::Node& element : member.children()) {
                // An object also has children, so the member itself must be an array before its
                // elements count as feed entries.
                if (member.isArray() && element.isObject())
                    record.m_feedNodes.push_back(&element);
            }
        }
    }
    return record;
}

} // namespace qh
