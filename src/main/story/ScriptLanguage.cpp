/*
 * Keeps the script commands in one constant table and builds the help from it, so that looking up
 * a command and describing it rest on the same entries. The groups hold no names, only how many
 * entries they cover, which makes the order of the table part of its meaning. The expectation
 * forms are a separate text, added to the full reference and to the usage of "expect".
 */
#include "ScriptLanguage.h"

#include <array>

namespace qh::story {

namespace {

using Argument = ScriptLanguage::Argument;
using Command = ScriptLanguage::Command;

// A heading and the number of consecutive kCommands entries printed under it.
struct Group {
    std::string_view title;
    size_t count;
};

// The order here is the order of the help, and entries must stay next to the others of their
// group. Commands without arguments leave out the last field and take its default.
constexpr std::array kCommands = {
    // The player's actions, as the screens offer them.
    Command { "name", "TEXT", "the player's nickname, as typed on the login screen", Argument::Other },
    Command { "friend", "ID", "adds a friend; the login adds \"Tutorial\", the only one the screens add", Argument::Character },
    Command { "answer", "ID TEXT", "types TEXT as the answer to the newest chat message of character ID", Argument::Character },
    Command { "choose", "ID N", "chooses reply option N (as numbered in the transcript) in the chat of ID", Argument::Character },
    Command { "hint", "ID", "\"Hint please!\" on the newest chat message of ID", Argument::Character },
    Command { "wall-answer", "POST TEXT", "types TEXT as a comment on a wall post", Argument::Post },
    Command { "wall-choose", "POST N", "chooses reply option N on a wall post", Argument::Post },
    Command { "wall-hint", "POST", "\"Hint please!\" on a wall post", Argument::Post },
    Command { "share", "", "shares the game (sets flag 112 and opens what sharing unlocks)" },
    // Time.
    Command { "run", "SECONDS", "lets time pass, checking every second as the game does", Argument::Other },
    Command { "next", "[SECONDS]", "runs until something arrives (at most SECONDS, default a day)", Argument::Other },
    Command { "wait", "SECONDS", "moves the clock on without a check, as if the game were closed", Argument::Other },
    Command { "check", "", "one check: delivers what is due, as the game does on return" },
    Command { "now", "EPOCH", "sets the clock (seconds since 1970, UTC); before any action it sets the start", Argument::Other },
    Command { "timezone", "ZONE", "the time zone of the story's dates, e.g. Europe/Oslo (default UTC)", Argument::Other },
    // Looking and checking.
    Command { "status", "", "what the player can do now and what will arrive by itself" },
    Command { "wall", "", "the wall with each post's POST references, oldest first" },
    Command { "expect", "WHAT", "fails the run unless WHAT holds (see below); \"expect not WHAT\" for the opposite",
        Argument::Expectation },
    Command { "help", "[COMMAND]", "this list, or one command", Argument::Command },
    // The engine.
    Command { "save", "", "saves the story as the game does when it goes to the background" },
    Command { "restart", "", "rebuilds the engine from the save files, as a new launch" },
    Command { "reset", "", "resets the story (settings: reset progress)" },
    Command { "dump", "", "prints the engine's state as one JSON line" },
    Command { "calls", "", "prints the platform calls since the last \"calls\" as one JSON line" },
    Command { "quit", "", "ends an interactive session (as does Ctrl-D)" },
};

// The counts add up to the 25 commands: 9 + 6 + 4 + 6. A new command needs its group's count
// raised too. If one were added under "Time" with the count left at 6, the last command of that
// group would slide under the next heading, and "quit" would drop out of the help.
constexpr std::array kGroups = {
    Group { "Playing (refused, with the reason, when the screens would not offer it)", 9 },
    Group { "Time", 6 },
    Group { "Looking and checking", 4 },
    Group { "Saves and the engine", 6 },
};

constexpr std::string_view kExpectations = "  expect flag N            label flag N is set\n"
                                           "  expect friend ID         character ID is a friend\n"
                                           "  expect text [ID] \"TEXT\"  the newest arrival (of ID) contains TEXT\n"
                                           "  expect tutorial N        the tutorial step is N (12 = finished)\n"
                                           "  expect nothing-due       nothing is armed to arrive by itself\n";

// Pads the usage to 24 columns so that the summaries line up: "choose ID N" has 11 characters and
// gets 13 spaces. A usage of 24 or more is never cut; it gets two spaces instead, which keeps it
// apart from the summary.
std::string line(const Command& command)
{
    std::string usage(command.name);
    if (!command.arguments.empty())
        usage += " " + std::string(command.arguments);
    if (usage.size() < 24)
        usage.resize(24, ' ');
    else
        usage += "  ";
    return "  " + usage + std::string(command.summary) + "\n";
}

} // namespace

std::span<const Command> ScriptLanguage::commands()
{
    // The span refers to the constant table, so it stays valid for the whole run.
    return kCommands;
}

// Compares the whole name, case included, with no abbreviations. The result points into the table,
// so callers do not own it; an unknown name gives nullptr.
const Command* ScriptLanguage::find(std::string_view name)
{
    for (const auto& command : kCommands) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

std::string ScriptLanguage::referenceText()
{
    std::string text;
    // Carries on from one group to the next rather than starting over, which is how the counts
    // divide up the table. The bound in the inner loop stops the reading at the end of the table
    // should the counts add up to more.
    size_t next = 0;
    for (const auto& group : kGroups) {
        text += std::string(group.title) + ":\n";
        for (size_t i = 0; i < group.count && next < kCommands.size(); ++i)
            text += line(kCommands[next++]);
        text += "\n";
    }
    text += "Expectations (\"expect not ...\" turns each around):\n";
    text += kExpectations;
    text += "\nID is a character id (the scenario file's name). POST is a wall post: its position as the\n"
            "transcript and \"wall\" show it (0 = oldest; positions move when posts are answered), or\n"
            "ID:IDX, the character and the message idx, which never moves. N counts from 0.\n"
            "Lines starting with # are comments.\n";
    return text;
}

std::string ScriptLanguage::usageOf(std::string_view name)
{
    const Command* command = find(name);
    // An unknown name gives an empty string, which a caller can tell from a real usage because
    // line() never returns one.
    if (!command)
        return {};
    std::string text = line(*command);
    // The table entry says only "see below" about WHAT, so the forms have to follow it here as
    // well.
    if (name == "expect")
        text += kExpectations;
    return text;
}

std::string_view ScriptLanguage::expectationForms()
{
    // A view of a string literal, so it may be kept without a copy.
    return kExpectations;
}

} // namespace qh::story
