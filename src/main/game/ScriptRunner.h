#pragma once

#include "platform/stage/Geometry.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qh::game {

// One command of a game script.
struct ScriptCommand {
    enum class Kind { Tap, Drag, Type, Key, Wait, Background, Foreground, Screenshot, Expect, Quit, WaitReload };
    Kind kind = Kind::Wait;
    int line = 0;
    Vec2 from; // design space, origin at the top left as in a screenshot
    Vec2 to;
    float seconds = 0;
    std::string text; // typed text, key name, file, or the expectation's argument
    std::string what; // the expectation: text, no-text, screen, tutorial
};

// A script parsed whole before the game starts, so a typo fails before anything is played.
struct ParsedScript {
    std::vector<ScriptCommand> commands;
    std::string error; // "line N: ..." when a line is not a command
};
ParsedScript parseScript(const std::string& text);

// What the runner needs from the game.
struct ScriptHost {
    std::function<void()> background;
    std::function<void()> foreground;
    // The frame as PNG; false when it could not be written.
    std::function<bool(const std::string& path)> screenshot;
    std::function<void()> quit;
    // --watch: blocks until a saved change to the story is handled; false when none came.
    std::function<bool()> waitForReload;
};

// Plays a script against the running game, one frame at a time: call advance() before each
// frame is stepped with that frame's dt. Taps and drags take frames; waits take game time;
// everything else happens at once.
class ScriptRunner {
public:
    ScriptRunner(std::vector<ScriptCommand> commands, ScriptHost host);

    // Carries out what is due before the next frame; false once the script is done or failed.
    bool advance(float dt);
    bool finished() const { return m_next >= m_commands.size() && !m_active; }
    // "line N: ..." when a command could not be carried out.
    const std::string& error() const { return m_error; }

private:
    // True when the command needs more frames.
    bool start(const ScriptCommand& command);
    bool continueActive(float dt);
    bool fail(const ScriptCommand& command, std::string message);
    bool checkExpectation(const ScriptCommand& command, std::string& problem) const;

    std::vector<ScriptCommand> m_commands;
    ScriptHost m_host;
    size_t m_next = 0;
    std::optional<ScriptCommand> m_active;
    float m_elapsed = 0;
    int m_phase = 0;
    std::string m_error;
    bool m_quit = false;
};

// A design point from script coordinates (origin at the top left).
Vec2 scriptToDesign(Vec2 point);

} // namespace qh::game
