#include "foundation/DictionaryText.h"

#include "platform/core/Bool.h"
#include "platform/core/Float.h"
#include "platform/core/Log.h"
#include "platform/core/String.h"
#include "platform/json/ByteScan.h"
#include "platform/json/Document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace qh {

namespace {

// Deeper than anything the program builds; keeps the text within the reader's nesting limit so
// it always reads back.
constexpr int kMaxWriteDepth = 512;
// Widest text of a number as written (shortest round-trip form or plain digits).
constexpr size_t kNumberBound = 32;

// Writes in two passes: the first measures an upper bound of the text, so the output is sized
// once and filled through a plain pointer, instead of growing through megabytes of save data.
// A container that holds itself (or nests too deep) is written as null in both passes alike.
class TextWriter {
public:
    size_t measure(const Object& object, int depth)
    {
        switch (object.kind()) {
        case ObjectKind::String:
            return measureString(static_cast<const String&>(object).value());
        case ObjectKind::Dictionary: {
            if (isCutOff(object, depth))
                return 4;
            m_path.push_back(&object);
            size_t length = 2;
            for (const auto& entry : static_cast<const Dictionary&>(object))
                length += entry.key.size() + 4 + measure(*entry.value, depth + 1);
            m_path.pop_back();
            return length;
        }
        case ObjectKind::Array: {
            if (isCutOff(object, depth))
                return 4;
            m_path.push_back(&object);
            size_t length = 2;
            for (const auto& item : static_cast<const Array&>(object))
                length += 1 + (item ? measure(*item, depth + 1) : 4);
            m_path.pop_back();
            return length;
        }
        case ObjectKind::Float:
            return kNumberBound;
        case ObjectKind::Bool:
            return 5;
        case ObjectKind::Other:
            return 4;
        }
        return 4;
    }

    char* write(const Object& object, char* out, int depth)
    {
        switch (object.kind()) {
        case ObjectKind::String:
            return writeString(static_cast<const String&>(object).value(), out);
        case ObjectKind::Dictionary:
            if (isCutOff(object, depth))
                return writeCutOff(out);
            m_path.push_back(&object);
            out = writeDictionary(static_cast<const Dictionary&>(object), out, depth);
            m_path.pop_back();
            return out;
        case ObjectKind::Array:
            if (isCutOff(object, depth))
                return writeCutOff(out);
            m_path.push_back(&object);
            out = writeArray(static_cast<const Array&>(object), out, depth);
            m_path.pop_back();
            return out;
        case ObjectKind::Float:
            return writeNumber(static_cast<const Float&>(object).doubleValue(), out);
        case ObjectKind::Bool:
            return static_cast<const Bool&>(object).value() ? copy("true", out) : copy("false", out);
        case ObjectKind::Other:
            break;
        }
        return copy("null", out);
    }

    static char* writeKey(std::string_view key, char* out)
    {
        *out++ = '"';
        out = copy(key, out);
        *out++ = '"';
        *out++ = ':';
        return out;
    }

private:
    static char* copy(std::string_view text, char* out)
    {
        std::memcpy(out, text.data(), text.size());
        return out + text.size();
    }

    static size_t measureString(std::string_view text)
    {
        size_t length = text.size() + 2;
        const char* end = text.data() + text.size();
        for (const char* p = json::findQuoteOrBackslash(text.data(), end); p != end; p = json::findQuoteOrBackslash(p + 1, end))
            ++length;
        return length;
    }

    static char* writeString(std::string_view text, char* out)
    {
        *out++ = '"';
        const char* p = text.data();
        const char* end = p + text.size();
        for (;;) {
            const char* at = json::findQuoteOrBackslash(p, end);
            out = copy(std::string_view(p, static_cast<size_t>(at - p)), out);
            if (at == end)
                break;
            *out++ = '\\';
            *out++ = *at;
            p = at + 1;
        }
        *out++ = '"';
        return out;
    }

    static char* writeNumber(double value, char* out)
    {
        if (!std::isfinite(value))
            return copy("null", out);
        // Whole numbers (times, ids) stay plain digits rather than "1.7e+09".
        constexpr double kExactIntegers = 9007199254740992.0;
        auto result = std::trunc(value) == value && std::fabs(value) < kExactIntegers
            ? std::to_chars(out, out + kNumberBound, static_cast<long long>(value))
            : std::to_chars(out, out + kNumberBound, value);
        return result.ptr;
    }

    char* writeDictionary(const Dictionary& dictionary, char* out, int depth)
    {
        *out++ = '{';
        bool first = true;
        for (const auto& entry : dictionary) {
            if (!first)
                *out++ = ',';
            first = false;
            // Every member gets its key, an empty one too, so the text stays readable JSON.
            out = writeKey(entry.key, out);
            out = write(*entry.value, out, depth + 1);
        }
        *out++ = '}';
        return out;
    }

    char* writeArray(const Array& array, char* out, int depth)
    {
        *out++ = '[';
        bool first = true;
        for (const auto& item : array) {
            if (!first)
                *out++ = ',';
            first = false;
            out = item ? write(*item, out, depth + 1) : copy("null", out);
        }
        *out++ = ']';
        return out;
    }

    bool isCutOff(const Object& container, int depth) const
    {
        return depth >= kMaxWriteDepth || std::find(m_path.begin(), m_path.end(), &container) != m_path.end();
    }

    char* writeCutOff(char* out)
    {
        if (!m_reported) {
            logLine("DictionaryText: a container that holds itself or nests deeper than %d levels is written as null", kMaxWriteDepth);
            m_reported = true;
        }
        return copy("null", out);
    }

    std::vector<const Object*> m_path;
    bool m_reported = false;
};

void writeText(const Object& object, std::string_view key, std::string& out)
{
    TextWriter writer;
    size_t keyLength = key.empty() ? 0 : key.size() + 3;
    size_t start = out.size();
    out.resize(start + keyLength + writer.measure(object, 0));
    char* cursor = out.data() + start;
    if (!key.empty())
        cursor = TextWriter::writeKey(key, cursor);
    cursor = writer.write(object, cursor, 0);
    out.resize(static_cast<size_t>(cursor - out.data()));
}

} // namespace

void outputDictionary(const Dictionary& dictionary, std::string& out)
{
    writeText(dictionary, {}, out);
}

void outputArray(const Array& array, std::string& out)
{
    writeText(array, {}, out);
}

void outputObject(const Object& object, std::string_view key, std::string& out)
{
    writeText(object, key, out);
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
    dictionary->reserve(node.size());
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
