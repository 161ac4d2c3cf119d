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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qh {

namespace {

// Deeper than anything the program builds; keeps the text within the reader's nesting limit so
// it always reads back.
constexpr int kMaxWriteDepth = 512;
// Widest text of a number as written (shortest round-trip form or plain digits).
constexpr size_t kNumberBound = 32;

// Reserves the output once by a walk that reads no string's bytes, then writes in one pass
// straight into it through a plain pointer. Before each piece the room it can need at most is
// made (a string can double when every byte is escaped); the rare text that outgrows the estimate
// reallocates. A container that holds itself (or nests too deep) is written as null.
class TextWriter {
public:
    explicit TextWriter(std::string& out)
        : m_out(out)
        , m_used(out.size())
    {
    }

    ~TextWriter() { m_out.resize(used()); }
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // Reserves the output once for the text of object after a member key (when not empty), with
    // room for an escape in every sixteen bytes: growing later would copy the whole text.
    void start(const Object& object, std::string_view key)
    {
        size_t expected = (key.empty() ? 0 : key.size() + 4) + expectedLength(object, 0);
        m_out.reserve(m_used + expected + expected / 16);
        grow(0);
    }

    void write(const Object& object, int depth)
    {
        switch (object.kind()) {
        case ObjectKind::String:
            writeString(static_cast<const String&>(object).value());
            return;
        case ObjectKind::Dictionary:
            if (isCutOff(object, depth))
                return writeCutOff();
            m_path.push_back(&object);
            writeDictionary(static_cast<const Dictionary&>(object), depth);
            m_path.pop_back();
            return;
        case ObjectKind::Array:
            if (isCutOff(object, depth))
                return writeCutOff();
            m_path.push_back(&object);
            writeArray(static_cast<const Array&>(object), depth);
            m_path.pop_back();
            return;
        case ObjectKind::Float:
            ensure(kNumberBound);
            writeNumber(static_cast<const Float&>(object).doubleValue());
            return;
        case ObjectKind::Bool:
            ensure(5);
            copy(static_cast<const Bool&>(object).value() ? "true" : "false");
            return;
        case ObjectKind::Other:
            break;
        }
        ensure(4);
        copy("null");
    }

    // "key": before a member's value (keys are written as they are).
    void writeKey(std::string_view key)
    {
        ensure(key.size() + 4);
        *m_cursor++ = '"';
        copy(key);
        *m_cursor++ = '"';
        *m_cursor++ = ':';
    }

private:
    static constexpr size_t kStep = 64 * 1024;

    // The text's length when no string needs an escape: a walk over the values that reads
    // no string's bytes (escapes, which are rare, grow the output later). Cut-off containers
    // count as their "null".
    size_t expectedLength(const Object& object, int depth)
    {
        switch (object.kind()) {
        case ObjectKind::String:
            return static_cast<const String&>(object).value().size() + 2;
        case ObjectKind::Dictionary: {
            if (isCutOff(object, depth))
                return 4;
            m_path.push_back(&object);
            size_t length = 2;
            for (const auto& entry : static_cast<const Dictionary&>(object))
                length += entry.key.size() + 4 + expectedLength(*entry.value, depth + 1);
            m_path.pop_back();
            return length;
        }
        case ObjectKind::Array: {
            if (isCutOff(object, depth))
                return 4;
            m_path.push_back(&object);
            size_t length = 2;
            for (const auto& item : static_cast<const Array&>(object))
                length += 1 + (item ? expectedLength(*item, depth + 1) : 4);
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

    size_t used() const { return static_cast<size_t>(m_cursor - m_out.data()); }

    void ensure(size_t bytes)
    {
        if (static_cast<size_t>(m_limit - m_cursor) < bytes)
            grow(bytes);
    }

    // Makes the string longer in steps within the reserved room: each step's zero fill lands in
    // the cache just before the writes that replace it, instead of a first pass over megabytes.
    void grow(size_t bytes)
    {
        size_t at = m_cursor ? used() : m_used;
        size_t wanted = at + std::max(bytes, kStep);
        if (wanted <= m_out.capacity())
            wanted = std::max(at + bytes, std::min(m_out.capacity(), at + kStep));
        m_out.resize(wanted);
        m_cursor = m_out.data() + at;
        m_limit = m_out.data() + m_out.size();
    }

    void copy(std::string_view text)
    {
        std::memcpy(m_cursor, text.data(), text.size());
        m_cursor += text.size();
    }

    void writeString(std::string_view text)
    {
        ensure(2 * text.size() + 2);
        char* out = m_cursor;
        *out++ = '"';
        const char* p = text.data();
        const char* end = p + text.size();
#if defined(__SSE2__)
        // Scans and copies sixteen bytes at a time. A block is stored whole even when it holds a
        // quote or backslash; the bytes past it are overwritten next. The room made above covers
        // that store: at least sixteen bytes of the text are left, each with room for two.
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        while (end - p >= 16) {
            __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chunk);
            int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)));
            if (!mask) {
                p += 16;
                out += 16;
                continue;
            }
            int at = __builtin_ctz(static_cast<unsigned>(mask));
            out += at;
            p += at;
            *out++ = '\\';
            *out++ = *p++;
        }
#endif
        for (; p < end; ++p) {
            if (*p == '"' || *p == '\\')
                *out++ = '\\';
            *out++ = *p;
        }
        *out++ = '"';
        m_cursor = out;
    }

    void writeNumber(double value)
    {
        if (!std::isfinite(value))
            return copy("null");
        // Whole numbers (times, ids) stay plain digits rather than "1.7e+09".
        constexpr double kExactIntegers = 9007199254740992.0;
        auto result = std::trunc(value) == value && std::fabs(value) < kExactIntegers
            ? std::to_chars(m_cursor, m_cursor + kNumberBound, static_cast<long long>(value))
            : std::to_chars(m_cursor, m_cursor + kNumberBound, value);
        m_cursor = result.ptr;
    }

    void writeDictionary(const Dictionary& dictionary, int depth)
    {
        ensure(2);
        *m_cursor++ = '{';
        bool first = true;
        for (const auto& entry : dictionary) {
            // Every member gets its key, an empty one too, so the text stays readable JSON.
            ensure(1);
            if (!first)
                *m_cursor++ = ',';
            first = false;
            writeKey(entry.key);
            write(*entry.value, depth + 1);
        }
        ensure(1);
        *m_cursor++ = '}';
    }

    void writeArray(const Array& array, int depth)
    {
        ensure(2);
        *m_cursor++ = '[';
        bool first = true;
        for (const auto& item : array) {
            ensure(5);
            if (!first)
                *m_cursor++ = ',';
            first = false;
            if (item)
                write(*item, depth + 1);
            else
                copy("null");
        }
        ensure(1);
        *m_cursor++ = ']';
    }

    bool isCutOff(const Object& container, int depth) const
    {
        return depth >= kMaxWriteDepth || std::find(m_path.begin(), m_path.end(), &container) != m_path.end();
    }

    void writeCutOff()
    {
        if (!m_reported) {
            logLine("DictionaryText: a container that holds itself or nests deeper than %d levels is written as null", kMaxWriteDepth);
            m_reported = true;
        }
        ensure(4);
        copy("null");
    }

    std::string& m_out;
    size_t m_used; // bytes of out before the writer's own
    char* m_cursor = nullptr;
    char* m_limit = nullptr;
    std::vector<const Object*> m_path;
    bool m_reported = false;
};

void writeText(const Object& object, std::string_view key, std::string& out)
{
    TextWriter writer(out);
    writer.start(object, key);
    if (!key.empty())
        writer.writeKey(key);
    writer.write(object, 0);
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
