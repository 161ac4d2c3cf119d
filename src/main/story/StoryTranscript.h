#pragma once

#include "engine/LmSenario.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace qh::story {

// Human-readable lines for story writers: everything the player would see arrive (posts, chat
// messages, friends, notices, flags) and everything the player does, with the time since the
// script started. "[+00:02:05] WALL   Mira Holt: "..." (photo lamp.png)".
class StoryTranscript {
public:
    StoryTranscript(std::FILE* out, int32_t start);

    // Takes the current state as already seen (at start and after a reload).
    void sync(LmSenario& engine);
    // Prints what arrived since the last report, then takes it as seen.
    void report(LmSenario& engine);
    // Times are printed relative to start.
    void setStart(int32_t start) { m_start = start; }
    // A line for something the player did.
    void you(std::string_view text);

    // The shown name of a character id ("" when unknown).
    static std::string nameOf(LmSenario& engine, std::string_view aid);
    // Text as a screen shows it: placeholders filled, on one line, cut when long.
    static std::string shown(std::string_view text, const LmNewsFeed* entry);

private:
    void line(int32_t time, std::string_view kind, std::string_view text);
    void entryLine(LmSenario& engine, const LmNewsFeed& entry, bool wall);

    std::FILE* m_out;
    int32_t m_start;
    std::unordered_map<const Object*, RefPtr<Object>> m_seen;
    std::unordered_set<std::string> m_friends;
    std::array<int, kLabelFlagCount> m_flags {};
};

} // namespace qh::story
