#pragma once

#include "engine/LmSenario.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qh::story {

// What the player has seen, as lines for story writers: every post, chat message, hint and
// crowd comment in full at the moment it became visible, what the screens offer on it (options
// with their numbers, wall positions for the commands), friends and flags, and everything the
// player does. "[+00:02:05] WALL   Mira Holt [wall 0, mira:1]: "..."". Without an output file it
// prints nothing but still keeps track of the arrivals.
class StoryTranscript {
public:
    struct Style {
        // Wrap texts at this many columns; 0 keeps each line of a text whole.
        int width = 0;
        // Flag identifiers, message ids, notices and scheduled times too.
        bool verbose = false;
    };

    struct Arrival {
        RefPtr<LmNewsFeed> entry;
        bool wall = false;
        int32_t seenAt = 0;
    };

    StoryTranscript(std::FILE* out, int32_t start, Style style);

    // Takes the current state as already seen (at start and after a reload).
    void sync(LmSenario& engine);
    // Prints what became visible since the last report, then takes it as seen.
    void report(LmSenario& engine);
    // Times are printed relative to start.
    void setStart(int32_t start) { m_start = start; }
    int32_t startTime() const { return m_start; }
    // A line for something the player did.
    void you(std::string_view text) { line("YOU", text); }
    // A line of another kind at the current time ("REFUSED", "EXPECT", ...).
    void line(std::string_view kind, std::string_view text);
    // A line about a problem: in the transcript, or on standard error when none is printed.
    void problem(std::string_view kind, std::string_view text);
    // Text printed as it is (listings).
    void raw(std::string_view text);
    bool prints() const { return m_out != nullptr; }
    const Style& style() const { return m_style; }

    // The newest arrival, or the newest one of character aid (its owner or shown sender).
    const Arrival* newest(std::string_view aid = {}) const;
    // How many entries have arrived since the start.
    size_t arrivals() const { return m_arrivals; }

    // The shown name of a character id (the id itself when unknown).
    static std::string nameOf(const LmSenario& engine, std::string_view aid);
    // The sender a screen shows for an entry: "d_name", the shown character, the owner.
    static std::string senderOf(const LmSenario& engine, const LmNewsFeed& entry, const LmMessage& message);
    // Text as a screen shows it: placeholders filled, nothing cut.
    static std::string shown(std::string_view text, const LmNewsFeed* entry);
    // "ID:IDX", the reference of a wall post that never moves.
    static std::string reference(const LmNewsFeed& entry);
    // The post's position in the wall list (what the wall commands take), or -1.
    static int positionOf(const LmNewsFeed& entry);
    // The lines under an entry that tell what the screens offer on it now ("" when nothing).
    static std::string offerText(const LmSenario& engine, LmNewsFeed& entry, bool wall);

private:
    void timedLine(int32_t time, std::string_view kind, std::string_view text);
    void entryLine(LmSenario& engine, const Arrival& arrival);
    void reportComments(LmSenario& engine, int32_t now);
    void remember(const Arrival& arrival);

    std::FILE* m_out;
    int32_t m_start;
    Style m_style;
    std::unordered_map<const Object*, RefPtr<Object>> m_seen;
    // Per wall entry: which of its crowd comments were shown.
    std::unordered_map<const LmNewsFeed*, std::vector<bool>> m_shownComments;
    std::unordered_set<std::string> m_friends;
    std::array<int, kLabelFlagCount> m_flags {};
    std::optional<Arrival> m_newest;
    std::map<std::string, Arrival, std::less<>> m_newestOf;
    size_t m_arrivals = 0;
};

} // namespace qh::story
