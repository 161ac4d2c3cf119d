#pragma once

#include "StateKey.h"
#include "StorySnapshot.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qh {
class LmSenario;
class VirtualClock;
}

namespace qh::story {

struct ExploreAction;

// Plays every branch of a story from a fresh save on the virtual clock, merging states it has
// seen (StateKey). The player replies as soon as something is open, one chat or post at a time
// in a fixed order, trying every option, each accepted answer and a wrong one, and every hint
// the screens offer. A post whose story goes on by itself may also be left: a poll for good; a
// post whose reply arms or disarms an arrival (ExploreAction::Open::Crossing) for now, and it is
// replied to later wherever that would cut across an armed entry. With nothing open the player
// waits for the next arrival, or shares (at the start, or whenever nothing is open, by
// Sharing). The branches are the choices; when to reply is not one, but for those late replies. States are visited quickest first (by story time, then by steps), so
// the first path found to any state is its quickest.
class BranchExplorer {
public:
    enum class Sharing { Any, AtStart, Never };

    struct Options {
        size_t stateLimit = 500000;
        std::vector<int> endings { 110 };
        Sharing sharing = Sharing::AtStart;
        std::string playerName = "Robin";
        std::vector<std::string> friends { "Tutorial" };
        StateKey::Time time = StateKey::Time::Order;
    };

    struct Progress {
        size_t states = 0;
        size_t visited = 0;
        size_t reached = 0;
        size_t messages = 0;
        int32_t storyTime = 0;
    };

    static constexpr uint32_t kNone = UINT32_MAX;

    struct Edge {
        uint32_t to = 0;
        uint32_t step = 0;
        int32_t seconds = 0;
    };

    struct State {
        // Quickest story time from the start, and the steps of that path.
        int32_t elapsed = INT32_MAX;
        uint32_t steps = 0;
        uint32_t parent = kNone;
        uint32_t parentStep = 0;
        uint32_t firstEdge = 0;
        uint32_t edgeCount = 0;
        // The message that arrived last on the way here (an index of messages()), or kNone.
        uint32_t lastArrival = kNone;
        bool visited = false;
        // A successor was dropped at the state limit: what follows is not known.
        bool cut = false;
        bool ending = false;
        bool waits = false;
        bool playerCanAct = false;
    };

    struct Message {
        std::string aid;
        int32_t idx = -1;
        std::string label;
        std::string text;
        bool wall = false;
        bool reached = false;
    };

    // A state where nothing can happen any more: no reply is offered and nothing can arrive.
    struct Terminal {
        uint32_t state = kNone;
        // What is still armed but held back, or "" when nothing is armed.
        std::string held;
    };

    // Words in the messages the player reads, by character id and in all.
    struct Words {
        std::map<std::string, uint32_t> byCharacter;
        uint32_t total = 0;
    };

    struct LongestWait {
        int32_t seconds = 0;
        uint32_t state = kNone;
        uint32_t before = kNone;
        uint32_t after = kNone;
    };

    BranchExplorer(LmSenario& engine, VirtualClock& clock, Options options);
    ~BranchExplorer();

    void run(const std::function<void(const Progress&)>& progress);

    const std::vector<State>& states() const { return m_states; }
    const std::vector<Edge>& edges() const { return m_edges; }
    const std::vector<Message>& messages() const { return m_messages; }
    const std::string& step(uint32_t index) const { return m_steps[index]; }
    bool limitReached() const { return m_limitReached; }
    const LongestWait& longestWait() const { return m_longestWait; }
    const std::vector<Terminal>& terminals() const { return m_terminals; }
    // The first state visited with each ending flag set (the quickest), or kNone; by options().endings.
    const std::vector<uint32_t>& firstEndings() const { return m_firstEndings; }
    const Options& options() const { return m_options; }
    int32_t start() const { return m_start; }
    // Every message of the story, and what had arrived on the quickest way into each state where
    // an ending flag was first set (by the state's id): one per branch that reaches an ending.
    const Words& storyWords() const { return m_storyWords; }
    const std::map<uint32_t, Words>& endingWords() const { return m_endingWords; }
    // The script lines from the start to state, quickest path.
    std::vector<std::string> pathTo(uint32_t state) const;

private:
    struct Open;
    struct Pending {
        StorySnapshot snapshot;
        // Posts the player leaves unanswered on this branch: "P:ID:IDX|" for good (polls),
        // "D:ID:IDX|" for now (posts a late reply to can cross an arrival).
        std::string left;
    };

    void indexMessages();
    void begin();
    void visit(uint32_t id);
    // The state the engine is in now, reached from `from` by step; kNone at the state limit.
    uint32_t arrive(uint32_t from, const std::string& script, int32_t seconds, uint32_t arrival, const std::string& left);
    uint32_t stepIndex(const std::string& script);
    void markDeliveries(const std::vector<int32_t>& before, uint32_t& arrival);
    std::vector<int32_t> channelsNow() const;
    bool endingSet() const;

    LmSenario& m_engine;
    VirtualClock& m_clock;
    Options m_options;
    StateKey m_key;
    // The snapshot of the state being visited: the states found from it share its entries.
    const StorySnapshot* m_source = nullptr;
    int32_t m_start = 0;
    std::vector<State> m_states;
    std::vector<Edge> m_edges;
    std::unordered_map<StateKey::Hash, uint32_t, StateKey::Hasher> m_ids;
    std::unordered_map<uint32_t, std::unique_ptr<Pending>> m_pending;
    std::unique_ptr<Open> m_open;
    std::vector<std::string> m_steps;
    std::unordered_map<std::string, uint32_t> m_stepIds;
    std::vector<Message> m_messages;
    // Per character: message idx to the index in m_messages of the first message with it.
    std::vector<std::unordered_map<int32_t, uint32_t>> m_messageByIdx;
    size_t m_reached = 0;
    size_t m_visited = 0;
    bool m_limitReached = false;
    LongestWait m_longestWait;
    Words m_storyWords;
    std::map<uint32_t, Words> m_endingWords;
    std::vector<Terminal> m_terminals;
    std::vector<uint32_t> m_firstEndings;
};

} // namespace qh::story
