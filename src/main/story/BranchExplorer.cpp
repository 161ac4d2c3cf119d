/*
 * Explores a story's states in order of quickest arrival, as a shortest-path search by seconds
 * elapsed and then by steps. State 0 is seeded by begin(); run() then takes the cheapest queued
 * state and has visit() restore its snapshot, play each choice open there and hand the result to
 * arrive(), which merges it with a known state or queues a new one. The engine, the clock and the
 * global flags are one shared working copy, so a state can be read only while its snapshot is
 * loaded. Parent links between states let pathTo() rebuild the script that leads to a state.
 */
#include "BranchExplorer.h"

#include "ArmedEntries.h"
#include "ExploreAction.h"
#include "engine/LabelFlags.h"
#include "engine/LmSenario.h"
#include "platform/core/Clock.h"

#include <algorithm>
#include <queue>
#include <tuple>

namespace qh::story {

namespace {

constexpr size_t kProgressEvery = 256;
constexpr size_t kShownText = 60;

std::string firstWords(std::string_view text)
{
    std::string line(text.substr(0, text.find('\n')));
    if (line.size() > kShownText) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to a
        // character's first byte. With 59 ASCII letters and then a three-byte kana, byte 60 is a
        // continuation and the cut falls at 59.
        size_t cut = kShownText;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80)
            --cut;
        line = line.substr(0, cut) + "...";
    } else if (line.size() < text.size()) {
        // The whole first line is shown, and the spaced dots tell that more text follows it,
        // unlike the unspaced dots of a line cut short.
        line += " ...";
    }
    return line;
}

// A message as the report names it: its reference and the start of its text.
std::string messageName(const LmAvatar& avatar, int32_t idx)
{
    std::string name = avatar.scenario + ":" + std::to_string(idx);
    const LmMessage* message = avatar.getMessage(idx);
    if (message && !std::string_view(message->message).empty())
        name += " \"" + firstWords(std::string_view(message->message)) + "\"";
    return name;
}

// What a stuck state still has armed, each message named, with the flags that hold a gate shut;
// with nothing armed, the messages the story stopped at (the last arrival of each channel that
// did not end its line).
std::string heldText(const ArmedEntries& armed, const LmSenario& engine)
{
    std::string text;
    for (const auto& entry : armed.entries()) {
        const LmAvatar* avatar = engine.getAvatar(entry.aid);
        text += text.empty() ? "" : ", ";
        text += avatar ? messageName(*avatar, entry.idx) : entry.aid + ":" + std::to_string(entry.idx);
        const LmMessage* message = avatar ? avatar->getMessage(entry.idx) : nullptr;
        if (!message) {
            text += " (no such message)";
        } else if (!entry.canArrive) {
            // A zero in the list names no flag and is skipped; what remains is read from the flags
            // as they stand now.
            std::string unset;
            for (int32_t flag : message->lfg()) {
                if (flag != 0 && !LabelFlags::isSet(flag))
                    unset += (unset.empty() ? "" : " ") + std::to_string(flag);
            }
            text += " (held by its flag gate: flag " + unset + " not set)";
        }
    }
    if (!text.empty())
        return text;
    for (const auto& avatar : engine.avatarList()) {
        for (int32_t last : { avatar->lastmsgid, avatar->lastwallid }) {
            const LmMessage* message = last >= 0 ? avatar->getMessage(last) : nullptr;
            if (message && !message->end)
                text += (text.empty() ? "" : ", ") + messageName(*avatar, last);
        }
    }
    return text.empty() ? "" : "stopped at " + text;
}

// Words as a reader counts them: runs of letters between spaces, and each ideograph or kana
// (written without spaces) one word.
uint32_t wordCount(std::string_view text)
{
    uint32_t words = 0;
    bool inWord = false;
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // Only three-byte characters are decoded, as the ideograph and kana ranges and the wide
        // space all lie there. Other non-ASCII characters keep their lead byte as cp, which is in
        // none of the ranges, and count as letters. A stray byte advances by one, so the loop ends
        // on malformed text too.
        size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 1;
        uint32_t cp = lead;
        if (length == 3 && i + 2 < text.size())
            cp = ((lead & 0x0F) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) | (static_cast<unsigned char>(text[i + 2]) & 0x3F);
        i += length;
        const bool space = cp == ' ' || cp == '\n' || cp == '\t' || cp == 0x3000;
        const bool ideograph = (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x9FFF);
        if (ideograph) {
            ++words;
            // Letters straight after an ideograph start a new word: "Hi 世界" counts 3, and "世a"
            // counts 2.
            inWord = false;
        } else if (space) {
            inWord = false;
        } else if (!inWord) {
            ++words;
            inWord = true;
        }
    }
    return words;
}

// Adds to the character's count and to the total together, so the total stays the sum of the
// characters. A null message, as for an index the character lacks, adds nothing.
void addWords(BranchExplorer::Words& words, const std::string& aid, const LmMessage* message)
{
    if (!message)
        return;
    uint32_t n = wordCount(std::string_view(message->message));
    words.byCharacter[aid] += n;
    words.total += n;
}

// The words of what has arrived: every chat entry and every wall post.
BranchExplorer::Words arrivedWords(const LmSenario& engine)
{
    BranchExplorer::Words words;
    for (const auto& avatar : engine.avatarList()) {
        for (const auto& entry : avatar->newsfeed)
            addWords(words, avatar->scenario, avatar->getMessage(entry->idx));
    }
    // Wall posts are kept in one global list for all characters, so each is traced to its
    // character by aid; a post whose character is not found is left out.
    for (const auto& entry : _newsfeeds_) {
        if (const LmAvatar* avatar = engine.getAvatar(entry->aid))
            addWords(words, avatar->scenario, avatar->getMessage(entry->idx));
    }
    return words;
}

} // namespace

// The queue behind the search, smallest item first. Ties in time and steps go to the lower state
// number, which keeps the order the same from run to run. Items are not updated in place: a state
// that gets a quicker path is pushed again.
struct BranchExplorer::Open {
    struct Item {
        int32_t elapsed;
        uint32_t steps;
        uint32_t state;
        bool operator>(const Item& other) const
        {
            return std::tie(elapsed, steps, state) > std::tie(other.elapsed, other.steps, other.state);
        }
    };
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
};

// The options are moved into m_options, so m_key has to take its time from there and not from the
// emptied parameter; m_options must therefore be declared before m_key. Each ending flag gets a
// slot in m_firstEndings, kNone until a visited state has it set.
BranchExplorer::BranchExplorer(LmSenario& engine, VirtualClock& clock, Options options)
    : m_engine(engine)
    , m_clock(clock)
    , m_options(std::move(options))
    , m_key(m_options.time)
    , m_open(std::make_unique<Open>())
{
    indexMessages();
    m_firstEndings.assign(m_options.endings.size(), kNone);
}

BranchExplorer::~BranchExplorer() = default;

// Lays the messages of all characters out in one list and keeps, per character, a lookup from idx
// to the place in that list. Characters are known by their position in avatarList(), so that order
// must not change while exploring.
void BranchExplorer::indexMessages()
{
    const auto& avatars = m_engine.avatarList();
    m_messageByIdx.resize(avatars.size());
    for (size_t i = 0; i < avatars.size(); ++i) {
        for (const auto& message : avatars[i]->messages) {
            m_messageByIdx[i].emplace(message->idx, static_cast<uint32_t>(m_messages.size()));
            m_messages.push_back({ avatars[i]->scenario, message->idx, std::string(message->label()), firstWords(message->message), message->wall, false });
        }
    }
}

// Stores each distinct script line once and gives back its number; a line seen before gets its
// earlier number, so states and edges hold a number in place of text.
uint32_t BranchExplorer::stepIndex(const std::string& script)
{
    auto [it, added] = m_stepIds.emplace(script, static_cast<uint32_t>(m_steps.size()));
    if (added)
        m_steps.push_back(script);
    return it->second;
}

// True when at least one ending flag is set in the live flags, so it speaks of the state now
// loaded and has to be asked before another is restored.
bool BranchExplorer::endingSet() const
{
    return std::any_of(m_options.endings.begin(), m_options.endings.end(), [](int flag) { return LabelFlags::isSet(flag); });
}

// Three values per character, in avatarList() order: last wall post, last chat message, chat
// length. Character 2 starts at 6 and has its chat length at 8; markDeliveries() relies on this
// layout.
std::vector<int32_t> BranchExplorer::channelsNow() const
{
    std::vector<int32_t> channels;
    for (const auto& avatar : m_engine.avatarList()) {
        channels.push_back(avatar->lastwallid);
        channels.push_back(avatar->lastmsgid);
        channels.push_back(static_cast<int32_t>(avatar->newsfeed.size()));
    }
    return channels;
}

// Compares the engine with the values channelsNow() took before a wait. Chat goes by length, so
// several messages arriving in one wait are each marked. The arrival is left at the last one
// marked, and stays as it was when nothing came.
void BranchExplorer::markDeliveries(const std::vector<int32_t>& before, uint32_t& arrival)
{
    const auto& avatars = m_engine.avatarList();
    auto mark = [&](size_t character, int32_t idx) {
        auto it = m_messageByIdx[character].find(idx);
        if (it == m_messageByIdx[character].end())
            return;
        arrival = it->second;
        if (!m_messages[it->second].reached) {
            m_messages[it->second].reached = true;
            ++m_reached;
        }
    };
    for (size_t i = 0; i < avatars.size(); ++i) {
        const LmAvatar& a = *avatars[i];
        if (a.lastwallid != before[3 * i])
            mark(i, a.lastwallid);
        for (size_t n = static_cast<size_t>(before[3 * i + 2]); n < a.newsfeed.size(); ++n)
            mark(i, a.newsfeed[n]->idx);
    }
}

void BranchExplorer::begin()
{
    m_start = m_clock.now();
    for (const auto& avatar : m_engine.avatarList()) {
        for (const auto& message : avatar->messages)
            addWords(m_storyWords, avatar->scenario, message.get());
    }
    // The name and friends are set before the flags, key and snapshot are taken below, so that
    // they are part of state 0 and of all that grows from it.
    _savedataProfile_->setString("player_name", m_options.playerName);
    for (const auto& id : m_options.friends)
        m_engine.addFriend(id);
    State first;
    first.elapsed = 0;
    first.ending = endingSet();
    m_states.push_back(first);
    m_ids.emplace(m_key.of(m_engine, m_clock.now()), 0);
    m_pending.emplace(0, std::make_unique<Pending>(Pending { StorySnapshot::capture(m_engine, m_clock.now()), {} }));
    m_open->queue.push({ 0, 0, 0 });
}

// Files the state now in the engine as the result of one step from another. Gives kNone, and
// records no edge, when the step changed nothing the key sees or when a new state would pass the
// limit.
uint32_t BranchExplorer::arrive(uint32_t from, const std::string& script, int32_t seconds, uint32_t arrival, const std::string& left)
{
    const int32_t now = m_clock.now();
    StateKey::Hash key = m_key.of(m_engine, now, left);
    const int32_t elapsed = m_states[from].elapsed + seconds;
    const uint32_t steps = m_states[from].steps + 1;
    uint32_t to = kNone;
    auto found = m_ids.find(key);
    if (found != m_ids.end()) {
        to = found->second;
        if (to == from)
            return kNone;
        State& known = m_states[to];
        // Costs compare by time, then steps: (120, 3) replaces (120, 5). A visited state needs no
        // such check, since states are visited in order of cost and a step always adds to it. The
        // old queue item stays behind, and run() drops it.
        if (!known.visited && std::tie(elapsed, steps) < std::tie(known.elapsed, known.steps)) {
            known.elapsed = elapsed;
            known.steps = steps;
            known.parent = from;
            known.parentStep = stepIndex(script);
            known.lastArrival = arrival;
            // The state is played on from the quicker path, so that each state is exactly its
            // parent with one step taken and a path replays as it was explored.
            m_pending[to] = std::make_unique<Pending>(Pending { StorySnapshot::capture(m_engine, now, m_source), left });
            m_open->queue.push({ elapsed, steps, to });
        }
    } else {
        if (m_states.size() >= m_options.stateLimit) {
            m_limitReached = true;
            // Marks the state as unfinished, so that visit() does not take it for an end of the
            // story. Steps to states already known are still recorded past the limit.
            m_states[from].cut = true;
            return kNone;
        }
        to = static_cast<uint32_t>(m_states.size());
        State state;
        state.elapsed = elapsed;
        state.steps = steps;
        state.parent = from;
        state.parentStep = stepIndex(script);
        state.lastArrival = arrival;
        state.ending = endingSet();
        m_states.push_back(state);
        m_ids.emplace(key, to);
        m_pending.emplace(to, std::make_unique<Pending>(Pending { StorySnapshot::capture(m_engine, now, m_source), left }));
        m_open->queue.push({ elapsed, steps, to });
    }
    // Recorded for known states as well, so the edges hold every way into a state while its parent
    // holds only the quickest.
    m_edges.push_back({ to, stepIndex(script), seconds });
    return to;
}

void BranchExplorer::visit(uint32_t id)
{
    // Taken out of the map but kept alive to the end of the visit, because m_source points into it
    // while the following states are captured. It is freed on return.
    auto node = m_pending.extract(id);
    const Pending& pending = *node.mapped();
    const StorySnapshot& snapshot = pending.snapshot;
    m_source = &snapshot;
    snapshot.restore(m_engine);
    m_clock.set(snapshot.now());
    const int32_t now = snapshot.now();
    m_states[id].visited = true;
    ++m_visited;
    const uint32_t parent = m_states[id].parent;
    // Counted only where an ending is first entered, not in the states after it. This waits for
    // the visit because the parent can still change until then, and the words are read from the
    // loaded engine.
    if (m_states[id].ending && (parent == kNone || !m_states[parent].ending))
        m_endingWords.emplace(id, arrivedWords(m_engine));
    for (size_t i = 0; i < m_options.endings.size(); ++i) {
        // Visits go from quickest to slowest, so the first state seen with the flag is the
        // quickest way to that ending.
        if (m_firstEndings[i] == kNone && LabelFlags::isSet(m_options.endings[i]))
            m_firstEndings[i] = id;
    }

    // The first open chat or post the player has not left; every reply to it. With none, what
    // arrives next, a share, or a late reply to a post left for now where it crosses an arrival.
    using Kind = ExploreAction::Open::Kind;
    std::vector<ExploreAction> actions;
    std::string leaving;
    std::vector<ExploreAction> late;
    for (auto& item : ExploreAction::open(m_engine, m_options.playerName)) {
        if (item.kind == Kind::Poll && pending.left.find("P:" + item.name + "|") != std::string::npos)
            continue;
        if (item.kind == Kind::Crossing && pending.left.find("D:" + item.name + "|") != std::string::npos) {
            if (item.crossesNow)
                late.insert(late.end(), item.replies.begin(), item.replies.end());
            continue;
        }
        // Only the first open item is branched on here; the others come up again in the states
        // that follow, which list what is open anew.
        actions = std::move(item.replies);
        if (item.kind != Kind::Required)
            leaving = (item.kind == Kind::Poll ? "P:" : "D:") + item.name + "|";
        break;
    }
    // Read before any action is played, while the engine still stands at this state.
    ArmedEntries armed(m_engine);
    if (actions.empty()) {
        actions = std::move(late);
        const bool mayShare = m_options.sharing == Sharing::Any || (m_options.sharing == Sharing::AtStart && id == 0);
        if (mayShare && !LabelFlags::isSet(FLAG_ID_SHARE)) {
            ExploreAction share;
            share.kind = ExploreAction::Kind::Share;
            share.script = "share";
            actions.push_back(std::move(share));
        }
        if (auto due = armed.nextDue()) {
            ExploreAction wait;
            wait.kind = ExploreAction::Kind::Wait;
            // The clock must move by at least a second even when the entry is overdue: at 100, an
            // entry due at 90 gives "run 1", and one due at 160 gives "run 60".
            wait.until = std::max<int32_t>(*due, now + 1);
            wait.script = "run " + std::to_string(static_cast<long long>(wait.until) - now);
            actions.push_back(std::move(wait));
        }
    }
    m_states[id].playerCanAct = std::any_of(actions.begin(), actions.end(), [](const ExploreAction& a) {
        return a.kind != ExploreAction::Kind::Wait && a.kind != ExploreAction::Kind::Share;
    });

    const std::vector<int32_t> before = channelsNow();
    const uint32_t lastArrival = m_states[id].lastArrival;
    // This state's edges lie in one unbroken run of m_edges, described by a start and a count;
    // that holds because nothing else adds edges during the visit.
    m_states[id].firstEdge = static_cast<uint32_t>(m_edges.size());
    // Leaving a post the story does not wait for is a branch of its own: the story as it stands,
    // with the post set aside, a poll for good, a crossing post for now. It comes first, so that
    // of two equally quick paths the one with fewer replies is kept.
    if (!leaving.empty()) {
        // Strips the two-character prefix and the closing bar: "P:quiz|" has 7 characters, so 4
        // are taken from position 2, giving "quiz".
        std::string name = leaving.substr(2, leaving.size() - 3);
        arrive(id, "# leave " + name + (leaving[0] == 'P' ? " unanswered" : " unanswered for now"), 0, lastArrival, pending.left + leaving);
    }
    for (size_t k = 0; k < actions.size(); ++k) {
        const ExploreAction& action = actions[k];
        // The first action can use the state restored at the top of the visit; each later one must
        // first undo what the one before did to the engine and the clock.
        if (k > 0 || !leaving.empty()) {
            snapshot.restore(m_engine);
            m_clock.set(now);
        }
        action.perform(m_engine, m_clock);
        uint32_t arrival = lastArrival;
        const bool wait = action.kind == ExploreAction::Kind::Wait;
        if (wait)
            markDeliveries(before, arrival);
        // Only a wait costs time. Replies and shares cost 0 seconds and are told apart by their
        // step count.
        const int32_t seconds = wait ? action.until - now : 0;
        uint32_t to = arrive(id, action.script, seconds, arrival, pending.left);
        if (wait && (to != kNone || m_states[id].cut)) {
            m_states[id].waits = true;
            if (seconds > m_longestWait.seconds)
                m_longestWait = { seconds, id, lastArrival, arrival };
        }
    }
    m_states[id].edgeCount = static_cast<uint32_t>(m_edges.size()) - m_states[id].firstEdge;
    // No step led anywhere else and none was cut off by the limit, so the story ends or is stuck
    // here.
    if (m_states[id].edgeCount == 0 && !m_states[id].cut)
        m_terminals.push_back({ id, heldText(armed, m_engine) });
    m_source = nullptr;
}

void BranchExplorer::run(const std::function<void(const Progress&)>& progress)
{
    begin();
    while (!m_open->queue.empty()) {
        Open::Item item = m_open->queue.top();
        m_open->queue.pop();
        // Not to be used after visit(), which adds states and may move the storage this refers to.
        State& state = m_states[item.state];
        if (state.visited || item.elapsed != state.elapsed || item.steps != state.steps)
            continue;
        visit(item.state);
        if (progress && m_visited % kProgressEvery == 0)
            progress({ m_states.size(), m_visited, m_reached, m_messages.size(), item.elapsed });
    }
    // Called once more at the end, so the final counts are reported even when the last visit did
    // not fall on a multiple of 256.
    if (progress)
        progress({ m_states.size(), m_visited, m_reached, m_messages.size(), 0 });
}

// Follows the parents back to state 0 and turns the lines round into playing order; state 0 itself
// gives an empty list.
std::vector<std::string> BranchExplorer::pathTo(uint32_t state) const
{
    std::vector<std::string> lines;
    for (uint32_t at = state; at != kNone && m_states[at].parent != kNone; at = m_states[at].parent)
        lines.push_back(m_steps[m_states[at].parentStep]);
    std::reverse(lines.begin(), lines.end());
    return lines;
}

} // namespace qh::story
