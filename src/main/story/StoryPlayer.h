#pragma once

#include "PlayerBridge.h"
#include "StoryTranscript.h"
#include "platform/core/Clock.h"

#include <cstdio>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qh {
class LmSenario;
}

namespace qh::story {

// Plays a story script against the engine on a virtual clock: one command per line, dumps and
// bridge calls printed as JSON lines, optionally a transcript of what the player would see.
class StoryPlayer {
public:
    struct Options {
        std::string contentDir;
        std::string dataDir;
        int32_t start = 0;
        bool transcript = false;
    };

    explicit StoryPlayer(Options options);
    ~StoryPlayer();

    // Runs the script to its end: 0, or 2 at the first unknown command or bad argument (after
    // one error line on stderr).
    int run(std::istream& script);

private:
    // false (with the message in m_error) when the line is not a command the player knows.
    bool execute(std::string_view line);
    void build();
    void restart();
    void check();
    void afterAction();
    std::string answerOutcome(const LmNewsFeed* entry, bool wasAnswered, size_t inputsBefore) const;
    LmNewsFeed* newestEntry(std::string_view aid) const;
    LmNewsFeed* wallEntry(int index) const;

    Options m_options;
    VirtualClock m_clock;
    std::unique_ptr<ScopedClock> m_scopedClock;
    PlayerBridge m_bridge;
    LmSenario* m_engine = nullptr;
    std::optional<StoryTranscript> m_transcript;
    std::string m_error;
    bool m_started = false;
};

} // namespace qh::story
