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

    void check();
    Reachable explore(Sharing sharing) const;

private:
    // Ids the engine may arm after delivering m (continuation, choices, answers, chat hints).
    std::vector<int> followers(const Character& c, const Message& m) const;
    bool opens(const Character& c, const std::set<int>& flags) const;
    void reportCharacters(const Reachable& all, const Reachable& noShare);
    void reportMessages(const Reachable& all);
    void reportEnding(const Reachable& noShare, const Reachable& all);
    void checkTutorial(const Reachable& noShare);

    const Story& m_story;
    ProblemReport& m_report;
};

} // namespace qh::storycheck
