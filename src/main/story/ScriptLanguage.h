#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qh::story {

// The commands of the story player's script language, as --help, "help" and tab completion
// list them. One table, so the three never disagree with what the player understands.
class ScriptLanguage {
public:
    // What a command's next argument names, for tab completion.
    enum class Argument { None, Character, Post, Command, Expectation, Other };

    struct Command {
        std::string_view name;
        std::string_view arguments;
        std::string_view summary;
        Argument first = Argument::None;
    };

    static std::span<const Command> commands();
    // nullptr when name is not a command.
    static const Command* find(std::string_view name);
    // Every command with its arguments and summary, grouped, for --help and "help".
    static std::string referenceText();
    // One command's usage line and summary; "" when name is not a command.
    static std::string usageOf(std::string_view name);
    // The forms of "expect", one per line.
    static std::string_view expectationForms();
};

} // namespace qh::story
