#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qh {
class LmAvatar;
class LmMessage;
class LmSenario;
}

namespace qh::story {

// A fingerprint of what decides a story's future, so the explorer can merge the states it has
// seen: each character's channels with their due times counted from now, event counters and
// friendship, what is still open on the newest chat message and on every open wall post
// (tries used, hints taken, where the hint list stands), and the flags. Event counters count
// only for characters with event gates, and an idle wall channel of a friend is idle however
// it became so. What only changes the
// look (read marks, sort order, typed texts, times of past replies) is left out.
class StateKey {
public:
    // Exact keeps how long until each armed entry is due; Order keeps only which comes first,
    // so branches that differ by a few seconds merge.
    enum class Time { Exact, Order };

    explicit StateKey(Time time = Time::Exact)
        : m_time(time)
    {
    }

    struct Hash {
        uint64_t high = 0;
        uint64_t low = 0;
        bool operator==(const Hash&) const = default;
    };
    struct Hasher {
        size_t operator()(const Hash& hash) const { return static_cast<size_t>(hash.low); }
    };

    // The key of the engine's state at now. left names the posts the explorer leaves
    // unanswered, "P:ID:IDX|" for good (they count as closed) and "D:ID:IDX|" for now.
    Hash of(const LmSenario& engine, int32_t now, std::string_view left = {});

private:
    // Ids of the hint messages of a hint group, by the message that names the group.
    const std::string& hintIds(const LmSenario& engine, size_t character, const LmMessage& message);

    bool hasEventGate(size_t character, const LmAvatar& avatar);

    Time m_time;
    std::string m_bytes;
    std::vector<int32_t> m_dues;
    std::vector<int32_t> m_ranks;
    // Per character: 1 when one of its messages has an event gate, 0 when none, -1 not looked at.
    std::vector<int> m_gated;
    std::unordered_map<const LmMessage*, std::string> m_hintIds;
};

} // namespace qh::story
