#pragma once

#include "PlayerActions.h"
#include "PlayerBridge.h"
#include "PlayerOptions.h"
#include "ScriptLine.h"
#include "StoryTranscript.h"
#include "platform/core/Clock.h"

#include <cstdio>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qh {
class LmSenario;
}

namespace qh::story {

class LineEditor;

// Plays a story script against the engine on a virtual clock, one command per line (see
// ScriptLanguage), or the same commands typed at a prompt. It keeps count of failed
// expectations and of actions that were refused or did nothing, for the exit status.
class StoryPlayer {
public:
    // The folders must be set up already (StoryEnvironment).
    explicit StoryPlayer(const PlayerOptions& options);
    ~StoryPlayer();
    StoryPlayer(const StoryPlayer&) = delete;
    StoryPlayer& operator=(const StoryPlayer&) = delete;

    // Plays every line of script (name is used in messages). False at the first line the player
    // cannot read, after one line on standard error.
    bool playScript(std::istream& script, std::string_view name);
    // Reads commands at a prompt until "quit" or the end of the input.
    void interact(LineEditor& editor);
    // 0, or 1 when an expectation failed or (with --strict) an action was refused or did nothing.
    // Also prints what the run kept quiet about (hidden log lines, the strict summary).
    int finish();

    // The words that can follow what is typed so far, for tab completion.
    std::vector<std::string> completions(std::string_view lineBeforeCursor) const;

private:
    enum class Outcome { Done, BadLine, Quit };

    Outcome execute(std::string_view line);
    Outcome timeCommand(std::string_view command, ScriptLine& line);
    Outcome actionCommand(std::string_view command, ScriptLine& line);
    Outcome engineCommand(std::string_view command);
    Outcome expect(ScriptLine& line);
    void build();
    void restart();
    // One second of the game's driver: the clock moves on, then one check.
    void tick();
    void report();
    void count(PlayerActions::Result result);
    Outcome bad(std::string message);
    void print(const std::string& text) const;

    PlayerOptions m_options;
    VirtualClock m_clock;
    std::unique_ptr<ScopedClock> m_scopedClock;
    PlayerBridge m_bridge;
    LmSenario* m_engine = nullptr;
    StoryTranscript m_transcript;
    PlayerActions m_actions;
    std::string m_error;
    std::string m_where;
    // The line being played.
    std::string_view m_line;
    int m_lineNumber = 0;
    bool m_started = false;
    int m_failedExpectations = 0;
    std::vector<std::string> m_strictProblems;
};

} // namespace qh::story
