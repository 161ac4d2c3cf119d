/*
 * Appends save text to a string owned by the caller, so that string must outlive the writer.
 * Members pass through separator(), which omits the comma only while m_first is set by
 * beginObject(). After key() the caller must append exactly one value.
 */
#include "engine/SaveTextWriter.h"

#include <charconv>

namespace qh {

void SaveTextWriter::beginObject()
{
    m_out += '{';
    m_first = true;
}

void SaveTextWriter::endObject()
{
    m_out += '}';
}

void SaveTextWriter::separator()
{
    if (!m_first)
        m_out += ',';
    m_first = false;
}

void SaveTextWriter::key(std::string_view name)
{
    separator();
    m_out += '"';
    m_out.append(name);
    m_out += "\":";
}

void SaveTextWriter::appendQuoted(std::string& out, std::string_view value)
{
    out += '"';
    size_t start = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '"' || c == '\\') {
            out.append(value.data() + start, i - start);
            out += '\\';
            // The run restarts at the special character itself, so the next append copies it after
            // its backslash: a"b becomes a\"b.
            start = i;
        }
    }
    out.append(value.data() + start, value.size() - start);
    out += '"';
}

void SaveTextWriter::string(std::string_view name, std::string_view value)
{
    key(name);
    appendQuoted(m_out, value);
}

void SaveTextWriter::number(std::string_view name, long long value)
{
    key(name);
    // The longest 64-bit value takes 20 characters, sign included, so the conversion cannot run
    // out of room.
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    m_out += '"';
    m_out.append(digits, result.ptr);
    m_out += '"';
}

void SaveTextWriter::indexed(std::string_view name, size_t index, std::string_view value)
{
    // key() would close the quotes before the index, so its steps are repeated here.
    separator();
    m_out += '"';
    m_out.append(name);
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, index);
    m_out.append(digits, result.ptr);
    m_out += "\":";
    appendQuoted(m_out, value);
}

} // namespace qh
