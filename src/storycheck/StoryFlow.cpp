/*
 * Works out what a player can reach in a story and reports the characters, messages, gates and
 * endings that stay out of reach. explore() grows sets of flags, opened characters and messages
 * until a pass changes nothing, keeping point counters as ranges because the player's choices
 * differ. report() turns one exploration with sharing and one without into problems. check()
 * repeats both with one blocked gate or character at a time forced open; the problems that then
 * vanish are filed under that one as their cause.
 */
#include "StoryFlow.h"

#include "StoryRules.h"
#include "Suggestion.h"

#include <algorithm>
#include <deque>
#include <tuple>

namespace qh::storycheck {

namespace {

// Zeros in lfg are empty slots. With lfg 0, 5, 7 and only flag 5 set, lfgcon 1 opens and lfgcon 2
// does not. If only zeros are listed, lfgcon 1 stays shut and lfgcon 2 opens; other values of
// lfgcon do not gate at all.
bool gateFlagsOpen(const Message& m, const std::set<int>& flags)
{
    bool any = false;
    bool all = true;
    for (int f : m.lfg) {
        if (f == 0)
            continue;
        // A flag outside the valid range counts as not set, so under lfgcon 2 it keeps the gate
        // shut for good.
        bool set = validFlag(f) && flags.count(f);
        any |= set;
        all &= set;
    }
    if (m.lfgcon == 1)
        return any;
    if (m.lfgcon == 2)
        return all;
    return true;
}

void counterRange(const EventGate& e, const CounterBounds& b, long& lo, long& hi)
{
    switch (e.counter) {
    case Counter::Wall:
        lo = b.minWall, hi = b.maxWall;
        break;
    case Counter::Message:
        lo = b.minMessage, hi = b.maxMessage;
        break;
    case Counter::Sum:
        lo = b.minWall + b.minMessage, hi = b.maxWall + b.maxMessage;
        break;
    }
}

// Compares with the end of the range that favours the gate. For a counter within 0..3, ">= 3" can
// hold and ">= 4" cannot.
bool gateCanHold(const EventGate& e, const CounterBounds& b)
{
    long lo = 0, hi = 0;
    counterRange(e, b, lo, hi);
    return e.atLeast ? hi >= e.value : lo <= e.value;
}

// Not the opposite of gateCanHold(): within 0..3 the gate ">= 2" can both hold and fail, and
// explore() then follows both outcomes.
bool gateCanFail(const EventGate& e, const CounterBounds& b)
{
    long lo = 0, hi = 0;
    counterRange(e, b, lo, hi);
    return e.atLeast ? lo < e.value : hi > e.value;
}

// Clamping at 0 allows for the player never collecting the points: +2 raises only the maximum, -1
// lowers only the minimum.
void addPoints(CounterBounds& b, bool wall, long lo, long hi)
{
    if (wall) {
        b.minWall += std::min(lo, 0L);
        b.maxWall += std::max(hi, 0L);
    } else {
        b.minMessage += std::min(lo, 0L);
        b.maxMessage += std::max(hi, 0L);
    }
}

std::string flagList(const Message& m, const std::set<int>& flags)
{
    std::string out;
    for (int f : m.lfg) {
        if (f != 0 && !flags.count(f))
            out += (out.empty() ? "" : ", ") + std::to_string(f);
    }
    return out;
}

bool chatAcceptsReply(const Message& m)
{
    // The chat's Comment bar opens only for a message without stop and wait that is not a bare end.
    return !m.stop && m.wait == 0 && (!m.end || m.hasSelect);
}

} // namespace

StoryFlow::StoryFlow(const Story& story, ProblemReport& report)
    : m_story(story)
    , m_report(report)
{
}

// Works like gateFlagsOpen() with two differences: chf 2 with no flag listed does not open, and
// neither does a chf other than 1 or 2.
bool StoryFlow::opens(const Character& c, const std::set<int>& flags) const
{
    bool any = false, all = true, none = true;
    for (int f : c.profile.fg) {
        if (f == 0)
            continue;
        none = false;
        bool set = flags.count(f) > 0;
        any |= set;
        all &= set;
    }
    if (c.profile.chf == 1)
        return any;
    if (c.profile.chf == 2)
        return !none && all;
    return false;
}

// Collects the ids m can lead to through the chain, a reply, a typed answer or a hint. Gates on
// the targets are left to the callers. An id may appear twice or belong to no message, so callers
// look it up with byIdx().
std::vector<int> StoryFlow::followers(const Character& c, const Message& m) const
{
    std::vector<int> out;
    // A label that finds no message falls back to the next id: from idx 7 that is 8, whether or
    // not a message has it.
    auto byLabelOrNext = [&](const std::string& label) {
        const Message* t = c.intendedTarget(label);
        return t ? t->idx : m.idx + 1;
    };
    // Here a nextto without a target gives nothing, since the next id is used only when nextto is
    // empty.
    if (!m.haltsChain()) {
        const Message* t = m.nextto.empty() ? c.byIdx(m.idx + 1) : c.intendedTarget(m.nextto);
        if (t)
            out.push_back(t->idx);
    }
    bool canReply = m.wall || chatAcceptsReply(m);
    // Accepting a reply is not enough to go on. A chat message with both end and select takes a
    // reply, yet its options add no ids because end stops the story there.
    bool continues = m.wait < 1 && !m.stop && !m.end;
    if (m.hasSelect) {
        if (canReply && continues) {
            for (const ReplyOption& o : m.select) {
                // The option's own label comes first, then the message's nextto, then the next id.
                // A label that finds no target does not fall through to the other two.
                const Message* t = !o.label.empty() ? c.intendedTarget(o.label) : !m.nextto.empty() ? c.intendedTarget(m.nextto) : c.byIdx(m.idx + 1);
                if (t)
                    out.push_back(t->idx);
                // label2 adds a second target beside the first; it does not replace it.
                if (o.hasLabel2) {
                    if (const Message* t2 = c.intendedTarget(o.label2))
                        out.push_back(t2->idx);
                }
            }
        }
    } else if (canReply && continues && (m.wall || !m.dinput.empty() || m.dinputcon > 2)) {
        // If dinput holds only empty strings and dinputcon is 2 or less, no answer can be right
        // and only the dilabel2 branch remains.
        bool canBeRight = m.dinputcon > 2 || std::any_of(m.dinput.begin(), m.dinput.end(), [](const std::string& a) { return !a.empty(); });
        if (canBeRight)
            out.push_back(byLabelOrNext(m.hasDinput ? m.dilabel : ""));
        // Without a dinput key both labels are ignored, and a right and a wrong answer alike go to
        // the next id.
        out.push_back(byLabelOrNext(m.hasDinput ? m.dilabel2 : ""));
    }
    if (!m.wall && !m.hint.empty() && chatAcceptsReply(m)) {
        std::vector<const Message*> group = c.intendedHintGroup(m.hint);
        // A group of fewer than two messages leads nowhere. From a larger one, each member counts
        // as reachable.
        if (group.size() >= 2) {
            for (const Message* h : group)
                out.push_back(h->idx);
        }
    }
    return out;
}

// Repeats passes over the opened characters until nothing new turns up. A message is walked when
// an id leads to it, armed when its event gate lets it through, and delivered when its flag gate
// opens as well. The gates and characters in forced count as open whatever their conditions say,
// which is how check() tries out a repair.
Reachable StoryFlow::explore(Sharing sharing, const Forced& forced) const
{
    Reachable r;
    // These count as set from the start in both modes, so a gate waiting for one of them is not
    // reported as never opening.
    for (int f = 113; f <= 117; ++f)
        r.flags.insert(f);
    if (sharing == Sharing::Allowed)
        r.flags.insert(112);
    std::map<std::string, std::set<int>> requests;
    auto open = [&](const Character& c) {
        // insert().second is true only the first time, so the opening message is requested once. A
        // character without messages opens but requests nothing.
        if (r.opened.insert(c.profile.scenario).second && !c.messages.empty())
            requests[c.profile.scenario].insert(c.messages.front().idx);
    };
    if (const Character* tutorial = m_story.character("Tutorial"))
        open(*tutorial);
    for (const Character* c : forced.opened)
        open(*c);

    for (bool changed = true; changed;) {
        // The sets only grow, so comparing their sizes is enough to notice a change. The bounds
        // are rebuilt in each pass and have to be compared by value.
        size_t before = r.flags.size() + r.opened.size() + r.armed.size() + r.delivered.size() + r.walked.size();
        size_t requestCount = 0;
        for (auto& [id, ids] : requests)
            requestCount += ids.size();
        std::map<std::string, CounterBounds> oldBounds = r.bounds;

        for (const Character& c : m_story.characters) {
            if (!r.opened.count(c.profile.scenario))
                continue;
            // These are the bounds of the previous pass. Points found in this pass reach the event
            // gates only in the next one, which is why changed bounds call for another round.
            const CounterBounds bounds = r.bounds[c.profile.scenario];
            for (int start : std::set<int>(requests[c.profile.scenario])) {
                // getNextLmMessage: a failing event gate passes the arming on to the next id.
                for (int k = start; const Message* m = c.byIdx(k); ++k) {
                    // Recorded even if the gate turns the message away, so that reportMessages()
                    // can tell a gate that never holds from a message nothing leads to.
                    r.walked.insert(m);
                    if (!m->hasEvent || forced.gates.count(m)) {
                        r.armed.insert(m);
                        break;
                    }
                    // With the counter within 0..3, ">= 5" only passes on to the next id, ">= 0"
                    // arms the message and stops, and ">= 2" does both.
                    if (gateCanHold(m->event, bounds))
                        r.armed.insert(m);
                    if (!gateCanFail(m->event, bounds))
                        break;
                }
            }
            for (const Message& m : c.messages) {
                // Messages armed in earlier passes are tried again, because the flag they wait for
                // may have been set since.
                if (r.armed.count(&m) && (gateFlagsOpen(m, r.flags) || forced.gates.count(&m)))
                    r.delivered.insert(&m);
            }
        }

        // Built afresh from the delivered messages. Adding to the old bounds would count the same
        // points again in each pass, and the loop would never settle.
        std::map<std::string, CounterBounds> bounds;
        for (const Character& c : m_story.characters) {
            for (const Message& m : c.messages) {
                if (!r.delivered.count(&m))
                    continue;
                // Messages later in this loop see the flag at once; flag gates are tested again
                // only in the next pass.
                if (validFlag(m.labelno))
                    r.flags.insert(m.labelno);
                // Points go to the character named as target, or to the message's own character
                // when none is named. Whether the message is a wall post decides which of the two
                // counters they change.
                if (m.ePoint != 0)
                    addPoints(bounds[m.ePointTarget.empty() ? c.profile.scenario : m.ePointTarget], m.wall, m.ePoint, m.ePoint);
                if (m.hasSelect && (m.wall || chatAcceptsReply(m))) {
                    // One option is chosen, so a message adds at most its best and at least its worst.
                    std::map<std::string, std::pair<long, long>> perTarget;
                    for (const ReplyOption& o : m.select) {
                        // A new range starts at 0..0. Options worth -1, 2 and 5 for the same
                        // character give -1..5, not a total of 6, and a character that only one
                        // option rewards keeps 0 as its minimum.
                        auto& range = perTarget[o.pointTarget.empty() ? c.profile.scenario : o.pointTarget];
                        range.first = std::min<long>(range.first, o.point);
                        range.second = std::max<long>(range.second, o.point);
                    }
                    for (const auto& [target, range] : perTarget)
                        addPoints(bounds[target], m.wall, range.first, range.second);
                }
                for (int next : followers(c, m))
                    requests[c.profile.scenario].insert(next);
                // A character listed in chkids opens only if its own fg condition holds with the
                // flags set so far. Without sharing this is the only way to open one beyond the
                // tutorial and the forced ones.
                if (m.labelno > 0) {
                    for (const std::string& id : m.chkids) {
                        const Character* other = m_story.intendedCharacter(id);
                        if (other && opens(*other, r.flags))
                            open(*other);
                    }
                }
            }
        }
        r.bounds = bounds;
        // With sharing, a character opens as soon as its flags allow it, even if no message lists
        // it in chkids.
        if (sharing == Sharing::Allowed) {
            for (const Character& c : m_story.characters) {
                if (opens(c, r.flags))
                    open(c);
            }
        }

        size_t after = r.flags.size() + r.opened.size() + r.armed.size() + r.delivered.size() + r.walked.size();
        size_t requestsAfter = 0;
        for (auto& [id, ids] : requests)
            requestsAfter += ids.size();
        changed = after != before || requestsAfter != requestCount || oldBounds != r.bounds;
    }
    return r;
}

// Characters and messages are judged with sharing allowed, the tutorial without it, and the ending
// by comparing the two. candidates may be null when only the list of problems matters; otherwise
// its indices refer to out.
void StoryFlow::report(const Reachable& all, const Reachable& noShare, ProblemReport& out, std::vector<Candidate>* candidates) const
{
    reportCharacters(all, out, candidates);
    reportMessages(all, out, candidates);
    reportEnding(noShare, all, out);
    checkTutorial(noShare, out);
}

namespace {

using ProblemKey = std::tuple<Code, std::string, uint32_t, uint32_t, std::string>;

ProblemKey keyOf(const Problem& p)
{
    // The text is left out because it can change while the problem remains: forcing a gate may
    // widen a counter range from 0..2 to 0..4, and the message quotes that range.
    return {p.code, p.file, p.pos.line, p.pos.column, p.where};
}

} // namespace

// Problems are gathered in a local report first, since the causes must be known before they are
// linked in m_report.
void StoryFlow::check()
{
    ProblemReport base;
    std::vector<Candidate> candidates;
    report(explore(Sharing::Allowed), explore(Sharing::Never), base, &candidates);
    const std::vector<Problem>& problems = base.problems();

    // What each candidate explains: the problems that go away once it is taken as open.
    std::vector<std::set<size_t>> explains(candidates.size());
    // With a single candidate and no other problem there is nothing to explain, and the two extra
    // explorations per candidate are saved.
    if (candidates.size() > 1 || problems.size() > candidates.size()) {
        for (size_t i = 0; i < candidates.size(); ++i) {
            ProblemReport fixed;
            report(explore(Sharing::Allowed, candidates[i].forced), explore(Sharing::Never, candidates[i].forced), fixed, nullptr);
            std::set<ProblemKey> left;
            for (const Problem& p : fixed.problems())
                left.insert(keyOf(p));
            for (size_t k = 0; k < problems.size(); ++k) {
                // The candidate's own problem is skipped, otherwise it would count as its own
                // cause.
                if (k != candidates[i].problem && !left.count(keyOf(problems[k])))
                    explains[i].insert(k);
            }
        }
    }
    // A root is a candidate no other explains; of two that explain each other, the first written.
    auto before = [&](size_t a, size_t b) {
        return std::tie(problems[a].file, problems[a].pos) < std::tie(problems[b].file, problems[b].pos);
    };
    std::vector<size_t> roots;
    for (size_t i = 0; i < candidates.size(); ++i) {
        bool explained = false;
        for (size_t j = 0; j < candidates.size() && !explained; ++j) {
            if (j == i || !explains[j].count(candidates[i].problem))
                continue;
            bool mutual = explains[i].count(candidates[j].problem) > 0;
            explained = !mutual || before(candidates[j].problem, candidates[i].problem);
        }
        if (!explained)
            roots.push_back(i);
    }
    std::sort(roots.begin(), roots.end(), [&](size_t a, size_t b) { return before(candidates[a].problem, candidates[b].problem); });
    std::vector<int> cause(problems.size(), -1);
    // The roots are in file order and the first match wins, so a problem that two roots explain is
    // filed under the earlier one.
    for (size_t k = 0; k < problems.size(); ++k) {
        for (size_t r : roots) {
            if (explains[r].count(k)) {
                cause[k] = static_cast<int>(candidates[r].problem);
                break;
            }
        }
    }
    // m_report may already hold other problems or the same one, so add() can return an index
    // different from k, and causes have to be translated through this table.
    std::vector<size_t> index(problems.size());
    for (size_t k = 0; k < problems.size(); ++k)
        index[k] = m_report.add(problems[k].code, problems[k].file, problems[k].pos, problems[k].where, problems[k].text);
    // A second loop, because a cause can come later in the list than its consequence and needs its
    // index first.
    for (size_t k = 0; k < problems.size(); ++k) {
        if (cause[k] >= 0)
            m_report.setCause(index[k], index[static_cast<size_t>(cause[k])]);
    }
}

void StoryFlow::reportCharacters(const Reachable& all, ProblemReport& out, std::vector<Candidate>* candidates) const
{
    for (const Character& c : m_story.characters) {
        if (all.opened.count(c.profile.scenario))
            continue;
        std::string missing;
        for (int f : c.profile.fg) {
            if (f != 0 && !all.flags.count(f))
                missing += (missing.empty() ? "" : ", ") + std::to_string(f);
        }
        std::string why = missing.empty() ? "no message that sets one of its fg flags lists it in \"chkids\""
                                          : "fg flag(s) " + missing + " are never set";
        // Tested last so that it replaces the reason about flags: with such a chf no flag would
        // open the character.
        if (c.profile.chf != 1 && c.profile.chf != 2)
            why = "chf is neither 1 nor 2";
        size_t at = out.add(Code::NeverOpens, c.file, c.profile.place.value("fg"), "profile", "the character never opens: " + why);
        // The character goes into the list of opened ones, the message problems below into the
        // list of gates.
        if (candidates)
            candidates->push_back({at, Forced{{}, {&c}}});
    }
}

// Names the stage at which each message got stuck: delivered, armed but not delivered, walked but
// stopped by its event gate, or not led to at all. Messages of a character that never opens are
// skipped, as that character already has a problem of its own.
void StoryFlow::reportMessages(const Reachable& all, ProblemReport& out, std::vector<Candidate>* candidates) const
{
    for (const Character& c : m_story.characters) {
        if (!all.opened.count(c.profile.scenario))
            continue;
        // A character that no delivered message gives points to may have no entry, and default
        // bounds stand in.
        const CounterBounds& b = all.bounds.count(c.profile.scenario) ? all.bounds.at(c.profile.scenario) : CounterBounds{};
        for (const Message& m : c.messages) {
            std::string where = messageWhere(m.idx, m.position);
            if (all.delivered.count(&m)) {
                if (m.readlabel != 0 && validFlag(m.readlabel) && !all.flags.count(m.readlabel))
                    out.add(Code::ReadlabelNeverSet, c.file, m.place.value("readlabel"), where,
                        "readlabel " + std::to_string(m.readlabel) + " is never set: the answer stays \"Unread\"");
                continue;
            }
            // Armed but not delivered means that only the label-flag gate is in the way.
            if (all.armed.count(&m)) {
                size_t at = out.add(Code::GateNeverOpens, c.file, m.place.value("lfg"), where,
                    "label-flag gate can never open: flag(s) " + flagList(m, all.flags) + " are never set");
                if (candidates)
                    candidates->push_back({at, Forced{{&m}, {}}});
            } else if (all.walked.count(&m) && m.hasEvent && !gateCanHold(m.event, b)) {
                // For the gate ">= 5" and points that reach at most 3, the text says that the
                // counter stays within 0..3.
                long lo = 0, hi = 0;
                counterRange(m.event, b, lo, hi);
                size_t at = out.add(Code::EventGateNeverHolds, c.file, m.place.value("event"), where, "event gate " + m.event.counterName + " " + (m.event.atLeast ? ">= " : "<= ")
                        + std::to_string(m.event.value) + " can never hold: the counter stays within " + std::to_string(lo) + ".." + std::to_string(hi));
                if (candidates)
                    candidates->push_back({at, Forced{{&m}, {}}});
            } else {
                // Not a candidate, because there is no gate to force; it can only be the
                // consequence of another problem.
                out.add(Code::UnreachableMessage, c.file, m.place.at, where, "never delivered: no continuation, jump, choice, answer or hint leads here");
            }
        }
    }
}

// Each flag is looked for first in the run without sharing. Found only in the run with sharing, it
// gives EndingNeedsShare; found in neither, NoEnding.
void StoryFlow::reportEnding(const Reachable& noShare, const Reachable& all, ProblemReport& out) const
{
    for (auto [flag, role] : {std::pair<int, const char*>{109, "the end of the tutorial"}, {110, "the end of the story"}}) {
        if (noShare.flags.count(flag))
            continue;
        // Point at the message meant to set the flag when there is one, else at the story's list.
        std::string file = m_story.scenarioListFile;
        SourcePos pos{1, 1};
        std::string where;
        for (const Character& c : m_story.characters) {
            for (const Message& m : c.messages) {
                // messageWhere() never returns an empty string, so where also marks that a message
                // was found, and the first one in story order is kept.
                if (m.labelno == flag && where.empty()) {
                    file = c.file;
                    pos = m.place.value("labelno");
                    where = messageWhere(m.idx, m.position);
                }
            }
        }
        if (all.flags.count(flag))
            out.add(Code::EndingNeedsShare, file, pos, where, "flag " + std::to_string(flag) + " (" + role + ") is reached only after sharing");
        else
            out.add(Code::NoEnding, file, pos, where, "flag " + std::to_string(flag) + " (" + role + ") is never set: no reachable message has labelno " + std::to_string(flag));
    }
}

// Checks that the labelled steps exist, are delivered without sharing, have the right form and
// lead from one to the next. A missing step or a missing labelno 109 ends the check, because the
// later tests need the complete chain.
void StoryFlow::checkTutorial(const Reachable& noShare, ProblemReport& out) const
{
    const Character* t = m_story.character("Tutorial");
    if (!t)
        return;
    struct Step {
        const char* label;
        const char* role;
    };
    const Step steps[] = {{"tutorial_progress1", "the first reply in the tutorial chat"},
        {"Tutorial_2", "the riddle answered on the wall"}, {"Tprog1", "the pointer to the Messages tab"},
        {"tutorial_end", "the end of the tutorial chat"}};
    std::vector<const Message*> chain;
    for (const Step& s : steps) {
        const Message* m = t->byLabel(s.label);
        if (!m) {
            out.add(Code::TutorialFlow, t->file, t->profile.place.at, "", std::string("tutorial flow: no message labelled \"") + s.label + "\" (" + s.role + ")"
                    + didYouMean(t->closestLabel(s.label)));
            return;
        }
        // A step that is not delivered still joins the chain, so its form and its links are
        // checked too.
        if (!noShare.delivered.count(m))
            out.add(Code::TutorialFlow, t->file, m->place.at, messageWhere(m->idx, m->position), std::string("tutorial flow: \"") + s.label + "\" is never delivered");
        chain.push_back(m);
    }
    // The indices follow the order of steps above; changing that table means changing these as
    // well.
    const Message* tp1 = chain[0];
    if (tp1->wall || tp1->select.empty())
        out.add(Code::TutorialFlow, t->file, tp1->place.at, messageWhere(tp1->idx, tp1->position), "tutorial flow: \"tutorial_progress1\" must be a private message that offers replies");
    const Message* t2 = chain[1];
    // The same test for a typed answer as in followers(): either dinput has entries or dinputcon
    // is above 2.
    if (!t2->wall || t2->hasSelect || (t2->dinput.empty() && t2->dinputcon <= 2))
        out.add(Code::TutorialFlow, t->file, t2->place.at, messageWhere(t2->idx, t2->position), "tutorial flow: \"Tutorial_2\" must be a wall post with a typed riddle");

    const Message* ender = nullptr;
    for (const Message& m : t->messages) {
        if (m.labelno == 109 && !ender)
            ender = &m;
    }
    if (!ender) {
        out.add(Code::TutorialFlow, t->file, t->profile.place.at, "", "tutorial flow: no message of \"Tutorial\" has labelno 109");
        return;
    }
    chain.push_back(ender);

    // Every message reachable from one step, following every branch and gate outcome.
    auto leadsTo = [&](const Message* from, const Message* to) {
        // seen keeps a story that jumps back to an earlier message from being searched forever.
        std::set<const Message*> seen{from};
        std::deque<const Message*> queue{from};
        while (!queue.empty()) {
            const Message* m = queue.front();
            queue.pop_front();
            if (m == to)
                return true;
            for (int next : followers(*t, *m)) {
                for (int k = next; const Message* n = t->byIdx(k); ++k) {
                    if (seen.insert(n).second)
                        queue.push_back(n);
                    // A message with an event gate may pass the arming on, so the next id counts
                    // too. If 5 and 6 have event gates and 7 has none, a step to 5 queues all
                    // three.
                    if (!n->hasEvent)
                        break;
                }
            }
        }
        return false;
    };
    // Compares neighbours only, four links for five entries. A message leads to itself, so
    // "tutorial_end" may carry labelno 109 itself.
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        if (!leadsTo(chain[i], chain[i + 1])) {
            // The last entry is found by its flag and may have no label, so it is described by
            // labelno instead.
            std::string to = i + 2 == chain.size() ? "the labelno 109 message" : "\"" + chain[i + 1]->label + "\"";
            out.add(Code::TutorialFlow, t->file, chain[i]->place.at, messageWhere(chain[i]->idx, chain[i]->position),
                "tutorial flow: \"" + chain[i]->label + "\" does not lead to " + to);
        }
    }
}

} // namespace qh::storycheck
