#pragma once

#include "ProblemReport.h"
#include "StoryModel.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qh::storycheck {

// Range the event counters of one character can reach.
struct CounterBounds {
    long minWall = 0, maxWall = 0, minMessage = 0, maxMessage = 0;
    bool operator==(const CounterBounds&) const = default;
};

enum class Sharing { Allowed, Never };

// Gates and characters taken as open whatever the flags say: what the story would reach if one
// fault were fixed, to tell the problems that fault causes from those of their own.
struct Forced {
    std::set<const Message*> gates;
    std::set<const Character*> opened;
};

// What the player can possibly reach: an over-approximation that grows flags, opened characters,
// armed and delivered messages and counter ranges until nothing changes. A message outside it can
// never be delivered, whatever the player does.
struct Reachable {
    std::set<int> flags;
    std::set<std::string> opened;
    std::set<const Message*> walked;    // looked at while arming (event gate evaluated)
    std::set<const Message*> armed;     // can be armed
    std::set<const Message*> delivered; // can be delivered
    std::map<std::string, CounterBounds> bounds;
};

// Follows the story the way the engine advances it and reports unreachable messages, gates that
// can never open, characters that never open, and a broken tutorial or ending.
class StoryFlow {
public:
    StoryFlow(const Story& story, ProblemReport& report);

    // Reports what can never be reached, each cascade under its root cause (the gate or
    // character that, opened, would bring the rest back), root first.
    void check();
    Reachable explore(Sharing sharing, const Forced& forced = {}) const;

private:
    struct Candidate {
        size_t problem; // index in the report of the whole-story problems
        Forced forced;
    };
    void report(const Reachable& all, const Reachable& noShare, ProblemReport& out, std::vector<Candidate>* candidates) const;
    // Ids the engine may arm after delivering m (continuation, choices, answers, chat hints).
    std::vector<int> followers(const Character& c, const Message& m) const;
    bool opens(const Character& c, const std::set<int>& flags) const;
    void reportCharacters(const Reachable& all, ProblemReport& out, std::vector<Candidate>* candidates) const;
    void reportMessages(const Reachable& all, ProblemReport& out, std::vector<Candidate>* candidates) const;
    void reportEnding(const Reachable& noShare, const Reachable& all, ProblemReport& out) const;
    void checkTutorial(const Reachable& noShare, ProblemReport& out) const;

    const Story& m_story;
    ProblemReport& m_report;
};

} // namespace qh::storycheck
