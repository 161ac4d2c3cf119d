#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qh::story {

// One line of a story script, read word by word from the front.
class ScriptLine {
public:
    explicit ScriptLine(std::string_view text)
        : m_rest(text)
    {
    }

    // The next space-separated word, removed from the line; "" at the end.
    std::string_view word();
    // The next word without removing it.
    std::string_view peek() const;
    // What is left after the separating spaces.
    std::string_view rest() const;
    bool atEnd() const { return rest().empty(); }
    // A double-quoted text with \" and \\ escapes, removed from the line; nullopt (and the line
    // unchanged) when the line does not continue with a whole quoted text.
    std::optional<std::string> quoted();

    // A whole decimal number that fits 32 bits, or nullopt.
    static std::optional<int32_t> integer(std::string_view word);

private:
    std::string_view m_rest;
};

} // namespace qh::story
