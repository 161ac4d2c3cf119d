/*
 * Reads one JSON object's members by type and reports what does not fit, so that a check can go on
 * with default values. The constructor settles the object's place and reports repeated keys; the
 * typed reads then go through raw() and hand wrong types to typeError(). Positions fall back step
 * by step, from element to value to key to the whole object, so a report has a place whenever the
 * object has one. reportUnknownKeys() compares with the list of known keys and not with what was
 * read, so it can be called at any point.
 */
#include "JsonFields.h"

#include "ScenarioKeys.h"
#include "Suggestion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

namespace qh::storycheck {

// Accepts 3 and 3.0, refuses 3.5 and 2147483648, and leaves out unchanged whenever it returns
// false.
bool jsonInteger(const json::Node& node, int& out)
{
    if (!node.isNumber())
        return false;
    double d = node.numberValue();
    // The range test must come before the cast, as converting a double outside int's range is
    // undefined. NaN is refused by the first comparison, since it differs even from itself.
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(d);
    return true;
}

const char* kindName(const json::Node& node)
{
    switch (node.kind()) {
    case json::NodeKind::Null:
        return "null";
    case json::NodeKind::Bool:
        return "true or false";
    case json::NodeKind::Number:
        return "a number";
    case json::NodeKind::String:
        return "a string";
    case json::NodeKind::Array:
        return "an array";
    case json::NodeKind::Object:
        return "an object";
    }
    return "a value";
}

// Keeps references to the object, the source and the report, and a view of the known keys, so all
// four must outlive this reader.
JsonFields::JsonFields(const json::Node& object, const SourceText& source, std::string where, ProblemReport& report,
    std::span<const std::string_view> knownKeys, Place* place, SourcePos fallback)
    : m_object(object)
    , m_source(source)
    , m_where(std::move(where))
    , m_report(report)
    , m_known(knownKeys)
    , m_at(source.valueOf(object))
{
    // An empty object in an array cannot be placed by its own text; its array stands in.
    if (!m_at.known())
        m_at = fallback;
    // A second and a third copy of a key are each reported at their own place. Keys with the note
    // prefix may repeat.
    std::set<std::string_view> seen;
    for (const json::Node& member : m_object.children()) {
        if (!seen.insert(member.name()).second && !member.name().starts_with(keys::kNotePrefix))
            m_report.add(Code::DuplicateKey, file(), m_source.keyOf(member), m_where,
                inQuotes(std::string(member.name())) + " is given twice; the game keeps the last one");
    }
    if (place) {
        place->at = m_at;
        // Assigning by name lets a repeated member overwrite the earlier one, so place ends up
        // with the copy the game reads.
        for (const json::Node& member : m_object.children())
            place->members[std::string(member.name())] = {m_source.keyOf(member), m_source.valueOf(member)};
    }
}

const json::Node* JsonFields::raw(std::string_view key) const
{
    // The typed reads all rely on this test: a "width" of null gives the fallback without a
    // report.
    const json::Node* node = m_object.find(key);
    return node && !node->isNull() ? node : nullptr;
}

bool JsonFields::has(std::string_view key) const
{
    return raw(key) != nullptr;
}

SourcePos JsonFields::keyPos(std::string_view key) const
{
    // Uses find() and not raw(), so a member set to null still has its own place.
    const json::Node* node = m_object.find(key);
    SourcePos pos = node ? m_source.keyOf(*node) : SourcePos{};
    return pos.known() ? pos : m_at;
}

SourcePos JsonFields::valuePos(std::string_view key) const
{
    const json::Node* node = m_object.find(key);
    SourcePos pos = node ? m_source.valueOf(*node) : SourcePos{};
    return pos.known() ? pos : keyPos(key);
}

SourcePos JsonFields::elementPos(std::string_view key, const json::Node& element) const
{
    SourcePos pos = m_source.valueOf(element);
    return pos.known() ? pos : valuePos(key);
}

void JsonFields::typeError(std::string_view key, const char* expected, SourcePos pos)
{
    const json::Node* node = raw(key);
    std::string found = node ? std::string(", not ") + kindName(*node) : "";
    // A number is shown by its value, since "not 2.5" tells more than "not a number" where a whole
    // number was wanted.
    if (node && node->isNumber()) {
        char number[32];
        std::snprintf(number, sizeof number, "%g", node->numberValue());
        found = std::string(", not ") + number;
    }
    m_report.add(Code::WrongType, file(), pos.known() ? pos : valuePos(key), m_where,
        inQuotes(std::string(key)) + " must be " + expected + found + "; the game reads the default");
}

std::string JsonFields::text(std::string_view key, const std::string& fallback)
{
    const json::Node* v = raw(key);
    if (!v)
        return fallback;
    if (!v->isString()) {
        typeError(key, "a string");
        return fallback;
    }
    return std::string(v->stringValue());
}

int JsonFields::integer(std::string_view key, int fallback)
{
    const json::Node* v = raw(key);
    if (!v)
        return fallback;
    int out = 0;
    if (!jsonInteger(*v, out)) {
        typeError(key, "a whole number");
        return fallback;
    }
    return out;
}

std::vector<int> JsonFields::integers(std::string_view key)
{
    std::vector<int> out;
    const json::Node* v = raw(key);
    if (!v)
        return out;
    if (!v->isArray()) {
        typeError(key, "an array of whole numbers");
        return out;
    }
    for (const json::Node& e : v->children()) {
        int n = 0;
        if (!jsonInteger(e, n)) {
            // One bad element drops the entire list: [1, 2.5, 3] is reported at 2.5 and comes back
            // empty. Stopping there also keeps it to one report for each list.
            typeError(key, "an array of whole numbers", elementPos(key, e));
            return {};
        }
        out.push_back(n);
    }
    return out;
}

std::vector<std::string> JsonFields::texts(std::string_view key)
{
    std::vector<std::string> out;
    const json::Node* v = raw(key);
    if (!v)
        return out;
    if (!v->isArray()) {
        typeError(key, "an array of strings");
        return out;
    }
    for (const json::Node& e : v->children()) {
        if (!e.isString()) {
            // As in integers(), one wrong element empties the result, so a caller can match the
            // returned strings to the array's elements by index.
            typeError(key, "an array of strings", elementPos(key, e));
            return {};
        }
        out.emplace_back(e.stringValue());
    }
    return out;
}

void JsonFields::reportUnknownKeys()
{
    std::set<std::string_view> reported;
    for (const json::Node& member : m_object.children()) {
        std::string_view key = member.name();
        if (key.starts_with(keys::kNotePrefix) || std::find(m_known.begin(), m_known.end(), key) != m_known.end())
            continue;
        // A repeated unknown key is named once here; the constructor has already reported the
        // repetition.
        if (!reported.insert(key).second)
            continue;
        std::optional<std::string> guess = closestMatch(key, m_known);
        std::string text = "unknown key " + inQuotes(std::string(key)) + " is ignored by the game" + didYouMean(guess);
        // A close known key changes the code and with it the severity: misspelt-key is an error,
        // unknown-key a warning.
        m_report.add(guess ? Code::MisspeltKey : Code::UnknownKey, file(), m_source.keyOf(member), m_where, text);
    }
}

} // namespace qh::storycheck
