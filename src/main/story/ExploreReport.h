#pragma once

#include "BranchExplorer.h"

#include <string>
#include <vector>

namespace qh::story {

// What a finished exploration found: messages never reached, the endings and the quickest way
// to them, dead ends (states from which nothing can ever arrive again and no ending was
// reached: soft locks) grouped by the step that sealed them, and the longest wait with nothing
// to do. As text for writers or JSON for machines.
class ExploreReport {
public:
    struct DeadEnd {
        // The step after which no ending could be reached any more ("" when none ever could),
        // and the story time it was taken at on the quickest way.
        std::string cause;
        int32_t causeAt = 0;
        // What the stuck story still has armed but held back ("" when nothing).
        std::string held;
        uint32_t example = BranchExplorer::kNone;
        size_t states = 0;
    };

    // header: the script lines that set up a replay (time zone, start, name, friends).
    ExploreReport(const BranchExplorer& explorer, double seconds, std::vector<std::string> header);

    // 0 clean, 1 a dead end or (after a complete run) an unreachable message, 3 stopped at the
    // state limit with neither found.
    int exitStatus() const;
    std::string text(bool withScript) const;
    std::string json() const;
    // The quickest path to the first ending flag that was reached, as a player script; "" when
    // no ending was reached.
    std::string endingScript() const;
    const std::vector<DeadEnd>& deadEnds() const { return m_deadEnds; }
    size_t deadStates() const { return m_deadStates; }
    std::vector<const BranchExplorer::Message*> unreached() const;

private:
    void analyse();
    // The branches into an ending played quickest and slowest (their first ending states).
    std::pair<uint32_t, uint32_t> quickestAndSlowest() const;
    std::string scriptTo(uint32_t state, const std::string& ending) const;
    std::string messageName(uint32_t message) const;

    const BranchExplorer& m_explorer;
    double m_seconds;
    std::vector<std::string> m_header;
    std::vector<bool> m_live;
    std::vector<bool> m_canEnd;
    std::vector<DeadEnd> m_deadEnds;
    size_t m_deadStates = 0;
};

} // namespace qh::story
