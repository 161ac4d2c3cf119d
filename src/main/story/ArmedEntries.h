#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qh {
class LmSenario;
}

namespace qh::story {

// The entries armed to arrive by themselves, one per channel of each character the engine's
// check looks at: what "status", "next", "expect nothing-due" and the explorer's waits read.
class ArmedEntries {
public:
    struct Armed {
        std::string aid;
        bool wall = false;
        int32_t idx = -1;
        int32_t due = 0;
        // The message exists and its label-flag gate holds now; a closed gate holds the entry
        // back until another arrival sets its flags.
        bool canArrive = true;
    };

    explicit ArmedEntries(const LmSenario& engine);

    const std::vector<Armed>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    // The earliest due time among entries that can arrive; nullopt when nothing can arrive
    // without something else happening first.
    std::optional<int32_t> nextDue() const;

private:
    std::vector<Armed> m_entries;
};

} // namespace qh::story
