#pragma once

#include <string>
#include <string_view>

namespace qh::story {

// A one-line JSON writer for the player's output: values are appended in order, separators
// are the caller's.
class JsonText {
public:
    JsonText& raw(std::string_view text)
    {
        m_text.append(text);
        return *this;
    }
    JsonText& string(std::string_view text);
    JsonText& number(long long value);
    // Whole numbers without a fraction, others with the shortest exact form.
    JsonText& number(double value);
    JsonText& boolean(bool value) { return raw(value ? "true" : "false"); }
    // "name": for the next value.
    JsonText& key(std::string_view name);

    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

} // namespace qh::story
