/*
 * Turns the state graph of a finished exploration into a verdict: a text report, the same findings
 * as JSON, replay scripts and an exit status. The constructor runs the analysis once. It marks
 * which states can still lead somewhere and sorts the stuck ones into kinds of dead end. The const
 * methods then only read those results and the explorer, which is held by reference and so must
 * outlive the report. Scripts are rebuilt on demand by following the explorer's path to a state,
 * with the header lines put in front.
 */
#include "ExploreReport.h"

#include "JsonText.h"
#include "TextWrap.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

namespace qh::story {

namespace {

constexpr size_t kShownDeadEnds = 3;
constexpr int kStory = 110;

// Hours are not folded into days, so 3725 gives "01:02:05" and 90000 gives "25:00:00".
std::string clock(long long seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

std::string grouped(long long n)
{
    // Commas go in from the right, so an insertion never shifts a position still to come: 1234567
    // becomes "1234,567" at 4, then "1,234,567" at 1. With three digits or fewer the loop does not
    // start.
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

std::string flagName(int flag)
{
    return "flag " + std::to_string(flag) + (flag == kStory ? " (story cleared)" : "");
}

// Consecutive waits play the same as one: "run" checks every second either way.
std::vector<std::string> joinedRuns(const std::vector<std::string>& steps)
{
    // Waits are summed in pending and written out just before the next other step, so "run 5",
    // "run 10", "x" becomes "run 15", "x". A sum of zero leaves no line at all.
    std::vector<std::string> out;
    long long pending = 0;
    for (const auto& step : steps) {
        if (step.starts_with("run ")) {
            pending += std::stoll(step.substr(4));
            continue;
        }
        if (pending > 0)
            out.push_back("run " + std::to_string(pending));
        pending = 0;
        out.push_back(step);
    }
    // Waits at the very end have no later step to flush them.
    if (pending > 0)
        out.push_back("run " + std::to_string(pending));
    return out;
}

std::string wordsText(const BranchExplorer::Words& words)
{
    std::string byCharacter;
    for (const auto& [aid, n] : words.byCharacter)
        byCharacter += (byCharacter.empty() ? "" : ", ") + aid + " " + grouped(n);
    return grouped(words.total) + " words (" + byCharacter + ")";
}

// Writes the object only. The caller must already have written the key it belongs to.
void wordsJson(JsonText& json, const BranchExplorer::Words& words)
{
    json.raw("{").key("total").number(static_cast<long long>(words.total)).raw(",").key("byCharacter").raw("{");
    bool first = true;
    for (const auto& [aid, n] : words.byCharacter) {
        json.raw(first ? "" : ",").key(aid).number(static_cast<long long>(n));
        first = false;
    }
    json.raw("}}");
}

} // namespace

// Both results are kNone when no branch reached an ending, and both name the same state when just
// one did. Callers therefore test only the first.
std::pair<uint32_t, uint32_t> ExploreReport::quickestAndSlowest() const
{
    const auto& states = m_explorer.states();
    uint32_t quickest = BranchExplorer::kNone, slowest = BranchExplorer::kNone;
    for (const auto& [state, words] : m_explorer.endingWords()) {
        // Story time decides and the step count only breaks ties: 100 seconds in 9 steps is
        // quicker than 101 seconds in 2. The comparisons below are strict, so on a full tie the
        // state met first stays.
        auto key = [&](uint32_t s) { return std::tie(states[s].elapsed, states[s].steps); };
        if (quickest == BranchExplorer::kNone || key(state) < key(quickest))
            quickest = state;
        if (slowest == BranchExplorer::kNone || key(state) > key(slowest))
            slowest = state;
    }
    return { quickest, slowest };
}

ExploreReport::ExploreReport(const BranchExplorer& explorer, double seconds, std::vector<std::string> header)
    : m_explorer(explorer)
    , m_seconds(seconds)
    , m_header(std::move(header))
{
    analyse();
}

// Works in a fixed order: predecessor lists, the two marks spread backwards over them, the count
// of dead states, then the grouping, which needs both marks.
void ExploreReport::analyse()
{
    using State = BranchExplorer::State;
    const auto& states = m_explorer.states();
    const auto& edges = m_explorer.edges();
    const size_t n = states.size();

    // Predecessors, to carry "something can still arrive" and "an ending can still be reached"
    // back from the states that have them.
    std::vector<uint32_t> count(n + 1, 0);
    // Counting each edge one slot further on makes the running sum below yield start offsets.
    // Afterwards the predecessors of state s lie in from[count[s]] up to, but not including,
    // from[count[s + 1]]. With three states and the edges 0 to 2 and 1 to 2, count ends as 0, 0,
    // 0, 2 and from holds 0, 1.
    for (const auto& edge : edges)
        ++count[edge.to + 1];
    for (size_t i = 0; i < n; ++i)
        count[i + 1] += count[i];
    std::vector<uint32_t> from(edges.size());
    // A separate copy of the offsets serves as write cursors, because count itself must stay
    // intact for the lookups in spread.
    std::vector<uint32_t> fill(count.begin(), count.end() - 1);
    for (uint32_t s = 0; s < n; ++s) {
        for (uint32_t e = states[s].firstEdge; e < states[s].firstEdge + states[s].edgeCount; ++e)
            from[fill[edges[e].to]++] = s;
    }
    // Marks the seed states and then everything that can lead to one, by walking the edges
    // backwards. A state is marked before it is queued, so it is queued once at most and cycles in
    // the graph end by themselves.
    auto spread = [&](std::vector<bool>& mark, auto seed) {
        mark.assign(n, false);
        std::vector<uint32_t> work;
        for (uint32_t s = 0; s < n; ++s) {
            // What was never visited, or lost a successor at the limit, might go anywhere.
            if (seed(states[s]) || !states[s].visited || states[s].cut) {
                mark[s] = true;
                work.push_back(s);
            }
        }
        while (!work.empty()) {
            uint32_t s = work.back();
            work.pop_back();
            for (uint32_t i = count[s]; i < count[s + 1]; ++i) {
                if (!mark[from[i]]) {
                    mark[from[i]] = true;
                    work.push_back(from[i]);
                }
            }
        }
    };
    // Being an ending counts as live, so a story that has finished is not taken for a stuck one.
    // Every seed of m_canEnd is also a seed of m_live, hence a state that is not live cannot reach
    // an ending either.
    spread(m_live, [](const State& s) { return s.waits || s.ending; });
    spread(m_canEnd, [](const State& s) { return s.ending; });

    // Counts all states that are not live, including those passed through on the way to a final
    // one, so the number can be larger than the stuck states of the groups added up.
    for (uint32_t s = 0; s < n; ++s) {
        if (!m_live[s])
            ++m_deadStates;
    }
    // Keyed by the sealing step and by what is still held, so the same step with different things
    // held makes separate kinds.
    std::map<std::pair<std::string, std::string>, DeadEnd> groups;
    for (const auto& terminal : m_explorer.terminals()) {
        if (m_live[terminal.state])
            continue;
        // The step on the quickest way here after which no ending was reachable any more.
        std::string cause;
        int32_t causeAt = 0;
        // Walks from the stuck state back towards the start, looking for the step that leads from
        // a state with an ending in reach to one without. For a path A, B, C where only A can
        // still end, the cause is the step from A to B and its time is that of A, when the step
        // was taken. If the start itself cannot reach an ending, nothing matches and the cause
        // stays "" at time 0.
        for (uint32_t at = terminal.state; states[at].parent != BranchExplorer::kNone; at = states[at].parent) {
            if (m_canEnd[states[at].parent] && !m_canEnd[at]) {
                cause = m_explorer.step(states[at].parentStep);
                causeAt = states[states[at].parent].elapsed;
                break;
            }
        }
        // The lookup creates an empty group the first time. The test for zero states has to come
        // before the increment below, or the default time of 0 would always win as the earliest.
        DeadEnd& group = groups[{ cause, terminal.held }];
        if (group.states == 0 || causeAt < group.causeAt)
            group.causeAt = causeAt;
        group.cause = cause;
        group.held = terminal.held;
        ++group.states;
        // Keeps the stuck state that is quickest to get to, since its path becomes the script
        // shown for the group. The kNone test must come first, because it keeps states from being
        // indexed with that marker.
        if (group.example == BranchExplorer::kNone
            || std::tie(states[terminal.state].elapsed, states[terminal.state].steps) < std::tie(states[group.example].elapsed, states[group.example].steps))
            group.example = terminal.state;
    }
    for (auto& [key, group] : groups)
        m_deadEnds.push_back(std::move(group));
    // The dead ends a player can run into soonest come first, which also decides which ones the
    // text report shows in full.
    std::sort(m_deadEnds.begin(), m_deadEnds.end(), [&](const DeadEnd& a, const DeadEnd& b) {
        return std::tie(states[a.example].elapsed, a.cause) < std::tie(states[b.example].elapsed, b.cause);
    });
}

// The pointers refer to the explorer's own messages and are good only as long as those are.
std::vector<const BranchExplorer::Message*> ExploreReport::unreached() const
{
    std::vector<const BranchExplorer::Message*> out;
    for (const auto& message : m_explorer.messages()) {
        if (!message.reached)
            out.push_back(&message);
    }
    return out;
}

int ExploreReport::exitStatus() const
{
    // A dead end counts even when the run was cut short, since states left unexplored are marked
    // live and cannot produce a false one. A missing message proves nothing in that case, so it
    // counts only after a complete run.
    if (!m_deadEnds.empty() || (!m_explorer.limitReached() && !unreached().empty()))
        return 1;
    return m_explorer.limitReached() ? 3 : 0;
}

std::string ExploreReport::messageName(uint32_t message) const
{
    if (message == BranchExplorer::kNone)
        return "the start";
    const auto& m = m_explorer.messages()[message];
    return m.aid + ":" + std::to_string(m.idx) + " \"" + m.text + "\"";
}

// The ending is appended as it is and must bring its own line break.
std::string ExploreReport::scriptTo(uint32_t state, const std::string& ending) const
{
    std::string text;
    for (const auto& line : m_header)
        text += line + "\n";
    for (const auto& step : joinedRuns(m_explorer.pathTo(state)))
        text += step + "\n";
    return text + ending;
}

std::string ExploreReport::endingScript() const
{
    // Runs parallel to the endings in the options, so index i means the same flag in both. The
    // first flag reached in that order is taken, even if a later one has a quicker path.
    const auto& firsts = m_explorer.firstEndings();
    for (size_t i = 0; i < firsts.size(); ++i) {
        if (firsts[i] == BranchExplorer::kNone)
            continue;
        const auto& state = m_explorer.states()[firsts[i]];
        int flag = m_explorer.options().endings[i];
        return "# The quickest way to " + flagName(flag) + " that quietholm-story explore found: " + clock(state.elapsed) + " of story time, "
            + counted(state.steps, "step") + ".\n" + scriptTo(firsts[i], "expect flag " + std::to_string(flag) + "\n");
    }
    return {};
}

std::string ExploreReport::text(bool withScript) const
{
    const auto& states = m_explorer.states();
    const auto& messages = m_explorer.messages();
    // The headline counts all states found, but the rate uses only those visited: 1,000 states of
    // which 900 were visited in 2 seconds give 450 per second.
    const size_t visited = static_cast<size_t>(std::count_if(states.begin(), states.end(), [](const auto& s) { return s.visited; }));
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", m_seconds);
    std::string out = "Explored " + grouped(static_cast<long long>(states.size())) + " states in " + seconds + " s ("
        + grouped(static_cast<long long>(m_seconds > 0 ? visited / m_seconds : 0)) + " per second).\n";
    if (m_explorer.limitReached())
        out += "STOPPED at the limit of " + grouped(static_cast<long long>(m_explorer.options().stateLimit))
            + " states (--limit N): the story has more branches, so what follows covers only part of it and messages not reached "
              "may still be reachable.\n";

    const auto missing = unreached();
    const size_t reached = messages.size() - missing.size();
    // Integer division rounds down, so 199 of 200 shows as 99% and 100% appears only when nothing
    // is missing. A story without messages also counts as 100%, which avoids dividing by zero.
    out += "\nMessages reached: " + std::to_string(reached) + " of " + std::to_string(messages.size()) + " ("
        + std::to_string(messages.empty() ? 100 : reached * 100 / messages.size()) + "%).\n";
    if (!missing.empty()) {
        out += "Never reached (" + std::to_string(missing.size()) + "):\n";
        for (const auto* m : missing)
            out += "  " + m->aid + ":" + std::to_string(m->idx) + (m->label.empty() ? "" : " [" + m->label + "]") + (m->wall ? " wall" : " chat") + "  \""
                + m->text + "\"\n";
    }

    out += "\nEndings:\n";
    const auto& firsts = m_explorer.firstEndings();
    for (size_t i = 0; i < firsts.size(); ++i) {
        out += "  " + flagName(m_explorer.options().endings[i]) + ": ";
        if (firsts[i] == BranchExplorer::kNone)
            out += "never reached\n";
        else
            out += "reached; the quickest way takes " + clock(states[firsts[i]].elapsed) + " of story time and " + counted(states[firsts[i]].steps, "step") + "\n";
    }

    out += "\nDead ends (nothing can ever arrive again and no ending was reached: soft locks): ";
    if (m_deadEnds.empty()) {
        out += "none.\n";
    } else {
        out += grouped(static_cast<long long>(m_deadStates)) + " states, " + counted(static_cast<long long>(m_deadEnds.size()), "kind") + ".\n";
        for (size_t i = 0; i < m_deadEnds.size() && i < kShownDeadEnds; ++i) {
            const DeadEnd& dead = m_deadEnds[i];
            // An empty cause means the start already had no ending in reach, so there is no step
            // or time to print. A held text beginning with "stopped at " tells where the story
            // stopped rather than what is armed, and is worded accordingly.
            out += "  " + std::to_string(i + 1) + ". " + (dead.cause.empty() ? std::string("no ending can be reached at all") : "after \"" + dead.cause + "\" at " + clock(dead.causeAt))
                + " (" + counted(static_cast<long long>(dead.states), "stuck state") + "); "
                + (dead.held.empty() ? "nothing is armed" : dead.held.starts_with("stopped at ") ? "nothing is armed; " + dead.held : "still armed: " + dead.held) + ". The quickest way there, as a script:\n";
            std::string script = scriptTo(dead.example, "status\n");
            // Indents the script line by line. Only text closed by a line break is copied, which
            // is why the ending passed above is "status\n".
            for (size_t at = 0, end; (end = script.find('\n', at)) != std::string::npos; at = end + 1)
                out += "       " + script.substr(at, end - at) + "\n";
        }
        // With five kinds, three are listed and this line accounts for the other two. The test
        // also keeps the unsigned subtraction from wrapping.
        if (m_deadEnds.size() > kShownDeadEnds)
            out += "  ... and " + counted(static_cast<long long>(m_deadEnds.size() - kShownDeadEnds), "more kind") + " (all of them with --json).\n";
    }

    out += "\nWords and story time (the words of the messages the player reads):\n  the whole story: " + wordsText(m_explorer.storyWords()) + "\n";
    if (auto [quickest, slowest] = quickestAndSlowest(); quickest != BranchExplorer::kNone) {
        const auto& ending = m_explorer.endingWords();
        for (auto [name, state] : { std::pair<const char*, uint32_t>{ "quickest", quickest }, { "slowest", slowest } })
            out += std::string("  the ") + name + " way to an ending: " + clock(states[state].elapsed) + " of story time, " + counted(states[state].steps, "step") + ", "
                + wordsText(ending.at(state)) + "\n";
        out += "  (" + grouped(static_cast<long long>(ending.size())) + (ending.size() == 1 ? " branch reaches" : " branches reach")
            + " an ending; each is timed as played without idling)\n";
    }

    const auto& wait = m_explorer.longestWait();
    out += "\nLongest wait with nothing to do: ";
    if (wait.state == BranchExplorer::kNone)
        out += "none.\n";
    else
        out += clock(wait.seconds) + ", after " + messageName(wait.before) + " until " + messageName(wait.after) + " (at " + clock(states[wait.state].elapsed)
            + " on its quickest way).\n";

    // The script is empty when no ending was reached, and then its heading is left out too.
    if (withScript) {
        std::string script = endingScript();
        if (!script.empty())
            out += "\nThe quickest path to the ending, as a script for quietholm-story --script:\n\n" + script;
    }
    return out;
}

// Commas, braces and brackets are written by hand through raw(), so a new field has to bring its
// own leading comma and stay inside the right object. Unlike the text, the output lists every dead
// end, each with its script.
std::string ExploreReport::json() const
{
    const auto& states = m_explorer.states();
    JsonText json;
    json.raw("{").key("states").number(static_cast<long long>(states.size()));
    json.raw(",").key("seconds").number(m_seconds);
    json.raw(",").key("limitReached").boolean(m_explorer.limitReached());
    const auto missing = unreached();
    json.raw(",").key("messages").number(static_cast<long long>(m_explorer.messages().size()));
    json.raw(",").key("reached").number(static_cast<long long>(m_explorer.messages().size() - missing.size()));
    json.raw(",").key("unreached").raw("[");
    for (size_t i = 0; i < missing.size(); ++i) {
        json.raw(i ? ",{" : "{").key("aid").string(missing[i]->aid).raw(",").key("idx").number(static_cast<long long>(missing[i]->idx));
        json.raw(",").key("label").string(missing[i]->label).raw(",").key("wall").boolean(missing[i]->wall).raw(",").key("text").string(missing[i]->text).raw("}");
    }
    json.raw("],").key("endings").raw("[");
    const auto& firsts = m_explorer.firstEndings();
    for (size_t i = 0; i < firsts.size(); ++i) {
        json.raw(i ? ",{" : "{").key("flag").number(static_cast<long long>(m_explorer.options().endings[i]));
        json.raw(",").key("reached").boolean(firsts[i] != BranchExplorer::kNone);
        // These two keys exist only for an ending that was reached, so a reader has to look at
        // "reached" first.
        if (firsts[i] != BranchExplorer::kNone) {
            json.raw(",").key("quickestSeconds").number(static_cast<long long>(states[firsts[i]].elapsed));
            json.raw(",").key("steps").number(static_cast<long long>(states[firsts[i]].steps));
        }
        json.raw("}");
    }
    // The object stays open after "story" so that "quickest" and "slowest" can join it. Both are
    // absent when no ending was reached.
    json.raw("],").key("words").raw("{").key("story");
    wordsJson(json, m_explorer.storyWords());
    if (auto [quickest, slowest] = quickestAndSlowest(); quickest != BranchExplorer::kNone) {
        for (auto [name, state] : { std::pair<const char*, uint32_t>{ "quickest", quickest }, { "slowest", slowest } }) {
            json.raw(",").key(name).raw("{").key("seconds").number(static_cast<long long>(m_explorer.states()[state].elapsed));
            json.raw(",").key("steps").number(static_cast<long long>(m_explorer.states()[state].steps)).raw(",").key("words");
            wordsJson(json, m_explorer.endingWords().at(state));
            json.raw("}");
        }
    }
    json.raw("}");
    json.raw(",").key("deadStates").number(static_cast<long long>(m_deadStates));
    json.raw(",").key("deadEnds").raw("[");
    for (size_t i = 0; i < m_deadEnds.size(); ++i) {
        const DeadEnd& dead = m_deadEnds[i];
        json.raw(i ? ",{" : "{").key("cause").string(dead.cause).raw(",").key("causeSeconds").number(static_cast<long long>(dead.causeAt));
        json.raw(",").key("held").string(dead.held);
        json.raw(",").key("states").number(static_cast<long long>(dead.states));
        json.raw(",").key("script").string(scriptTo(dead.example, "status\n")).raw("}");
    }
    json.raw("],").key("longestWait");
    const auto& wait = m_explorer.longestWait();
    // The key is always present, with null when there was no such wait.
    if (wait.state == BranchExplorer::kNone) {
        json.raw("null");
    } else {
        json.raw("{").key("seconds").number(static_cast<long long>(wait.seconds)).raw(",").key("after").string(messageName(wait.before));
        json.raw(",").key("until").string(messageName(wait.after)).raw("}");
    }
    json.raw(",").key("endingScript").string(endingScript()).raw("}");
    return json.text() + "\n";
}

} // namespace qh::story
