#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qh {

// Writes save dictionaries straight to their text, byte for byte as the dictionary text format
// writes the same keys and string values, without building the dictionaries: a save holds
// thousands of entries and is written at every change.
class SaveTextWriter {
public:
    explicit SaveTextWriter(std::string& out)
        : m_out(out)
    {
    }

    void beginObject();
    void endObject();
    // A member with a string value; keys are written as they are.
    void string(std::string_view key, std::string_view value);
    // A member whose value is the decimal text of number.
    void number(std::string_view key, long long value);
    // A member "key" + index (decimal) with a string value.
    void indexed(std::string_view key, size_t index, std::string_view value);
    // Starts a member whose value the caller appends to out().
    void key(std::string_view key);
    std::string& out() { return m_out; }

    static void appendQuoted(std::string& out, std::string_view value);

private:
    void separator();
    std::string& m_out;
    bool m_first = true;
};

} // namespace qh
