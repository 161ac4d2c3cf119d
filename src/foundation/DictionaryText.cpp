#include "foundation/DictionaryText.h"

#include "platform/core/Bool.h"
#include "platform/core/Float.h"
#include "platform/core/Log.h"
#include "platform/core/String.h"
#include "platform/json/ByteScan.h"
#include "platform/json/Document.h"

#include <charconv>
#include <cmath>

namespace qh {

namespace {

// Deeper than anything the program builds; stops a dictionary that holds itself, and keeps the
// text within the reader's nesting limit so it still reads back.
constexpr int kMaxWriteDepth = 512;

void appendString(std::string_view text, std::string& out)
{
    out.push_back('"');
    const char* p = text.data();
    const char* end = p + text.size();
    for (;;) {
        const char* at = json::findQuoteOrBackslash(p, end);
        out.append(p, static_cast<size_t>(at - p));
        if (at == end)
            break;
        out.push_back('\\');
        out.push_back(*at);
        p = at + 1;
    }
    out.push_back('"');
}

void appendNumber(double value, std::string& out)
{
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    char buffer[32];
    // Whole numbers (times, ids) stay plain digits rather than "1.7e+09".
    constexpr double kExactIntegers = 9007199254740992.0;
    auto result = std::trunc(value) == value && std::fabs(value) < kExactIntegers
        ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value))
        : std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendValue(const Object& object, std::string& out, int depth);

void appendDictionary(const Dictionary& dictionary, std::string& out, int depth)
{
    out.push_back('{');
    bool first = true;
    for (const auto& entry : dictionary) {
        if (!first)
            out.push_back(',');
        first = false;
        // Every member gets its key, an empty one too, so the text stays readable JSON.
        out.push_back('"');
        out.append(entry.key);
        out.append("\":", 2);
        appendValue(*entry.value, out, depth + 1);
    }
    out.push_back('}');
}

void appendArray(const Array& array, std::string& out, int depth)
{
    out.push_back('[');
    bool first = true;
    for (const auto& item : array) {
        if (!first)
            out.push_back(',');
        first = false;
        if (item)
            appendValue(*item, out, depth + 1);
        else
            out.append("null");
    }
    out.push_back(']');
}

void appendValue(const Object& object, std::string& out, int depth)
{
    bool container = object.kind() == ObjectKind::Dictionary || object.kind() == ObjectKind::Array;
    if (container && depth >= kMaxWriteDepth) {
        logLine("DictionaryText: container nested deeper than %d levels written as null", kMaxWriteDepth);
        out.append("null");
        return;
    }
    switch (object.kind()) {
    case ObjectKind::String:
        appendString(static_cast<const String&>(object).value(), out);
        break;
    case ObjectKind::Dictionary:
        appendDictionary(static_cast<const Dictionary&>(object), out, depth);
        break;
    case ObjectKind::Array:
        appendArray(static_cast<const Array&>(object), out, depth);
        break;
    case ObjectKind::Float:
        appendNumber(static_cast<const Float&>(object).doubleValue(), out);
        break;
    case ObjectKind::Bool:
        out.append(static_cast<const Bool&>(object).value() ? "true" : "false");
        break;
    case ObjectKind::Other:
        out.append("null");
        break;
    }
}

} // namespace

void outputDictionary(const Dictionary& dictionary, std::string& out)
{
    appendDictionary(dictionary, out, 0);
}

void outputArray(const Array& array, std::string& out)
{
    appendArray(array, out, 0);
}

void outputObject(const Object& object, std::string_view key, std::string& out)
{
    if (!key.empty()) {
        out.push_back('"');
        out.append(key);
        out.append("\":", 2);
    }
    appendValue(object, out, 0);
}

RefPtr<Object> JSONObjectWithString(std::string_view text)
{
    json::Document document = json::Document::parse(text);
    if (!document.ok()) {
        logLine("DictionaryText: cannot read text: %s", document.error()->describe().c_str());
        return nullptr;
    }
    return dictionaryWithJson(document.root());
}

RefPtr<Object> JSONObjectWithString(const char* text)
{
    if (!text) {
        logLine("DictionaryText: cannot read text: no text");
        return nullptr;
    }
    return JSONObjectWithString(std::string_view(text));
}

RefPtr<Object> dictionaryWithJson(const json::Node& node)
{
    RefPtr<Object> value = parseValue(node);
    if (!node.hasName())
        return value;
    auto wrapper = Dictionary::create();
    wrapper->setObject(std::move(value), node.name());
    return wrapper;
}

RefPtr<Object> parseValue(const json::Node& node)
{
    switch (node.kind()) {
    case json::NodeKind::Object:
        return parseObject(node);
    case json::NodeKind::Array:
        return parseArray(node);
    case json::NodeKind::String:
        return String::create(std::string(node.stringValue()));
    case json::NodeKind::Number:
        return Float::create(node.numberValue());
    case json::NodeKind::Bool:
        return Bool::create(node.boolValue());
    case json::NodeKind::Null:
        break;
    }
    return nullptr;
}

RefPtr<Dictionary> parseObject(const json::Node& node)
{
    if (!node.isObject())
        return nullptr;
    auto dictionary = Dictionary::create();
    for (const json::Node& member : node.children()) {
        // A null member is left out and does not remove an earlier value of the same name.
        if (RefPtr<Object> value = parseValue(member))
            dictionary->setObject(std::move(value), member.name());
    }
    return dictionary;
}

RefPtr<Array> parseArray(const json::Node& node)
{
    if (!node.isArray())
        return nullptr;
    auto array = Array::createWithCapacity(node.size());
    for (const json::Node& element : node.children()) {
        if (RefPtr<Object> value = parseValue(element))
            array->addObject(std::move(value));
    }
    return array;
}

} // namespace qh
