/*
 * Builds the graph of a story: a lane for each character, a node for each message, and edges for
 * the ways from one message to another. Reachability is explored first, then all nodes are added,
 * and the edges come last because they find their nodes by message pointer. Nodes and lanes keep
 * pointers into the story, so it must outlive the graph. The text helpers at the end make the
 * short labels.
 */
#include "StoryGraph.h"

#include "ProblemReport.h"
#include "StoryFlow.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

namespace qh::storygraph {

namespace {

using storycheck::ReplyOption;

bool hasTypedRiddle(const Message& m)
{
    return !m.dinput.empty() || m.dinputcon > 2;
}

// A chat message takes a reply when it neither stops nor waits; an ending one does so only if it
// offers options.
bool chatAcceptsReply(const Message& m)
{
    return !m.stop && m.wait == 0 && (!m.end || m.hasSelect);
}

// Counts characters by skipping UTF-8 continuation bytes, those of the form 10xxxxxx, so "é"
// counts as one although it takes two bytes.
size_t utf8Length(const std::string& s)
{
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// Zero marks an empty slot and is skipped: {3, 0, 4} with " or " gives "3 or 4". The result is
// empty when no flag is set.
std::string flagsText(const std::array<int, 3>& flags, const char* joiner)
{
    std::string out;
    for (int f : flags) {
        if (f != 0)
            out += (out.empty() ? "" : joiner) + std::to_string(f);
    }
    return out;
}

// Only the first accepted answer is shown, cut to 18 characters. With dinputcon 4 the player's
// name counts too, giving for example "name or “cat”".
std::string answerText(const Message& m)
{
    if (m.dinputcon == 3)
        return "today's date";
    std::string first = m.dinput.empty() ? "" : "\u201C" + shortText(m.dinput.front(), 18) + "\u201D";
    if (m.dinputcon == 4)
        return first.empty() ? "player's name" : "name or " + first;
    return first;
}

class Builder {
public:
    Builder(const Story& story, StoryGraph& graph)
        : m_story(story)
        , m_graph(graph)
    {
    }

    // The three stages depend on each other: nodes record the reachability found first, and edges
    // need every node in place since they can lead forward or into another lane. What the
    // exploration reports as problems is dropped here.
    void run()
    {
        storycheck::ProblemReport scratch;
        m_reach = storycheck::StoryFlow(m_story, scratch).explore(storycheck::Sharing::Allowed);
        for (const Character& c : m_story.characters)
            addLane(c);
        for (const Character& c : m_story.characters) {
            for (const Message& m : c.messages)
                addEdges(c, m);
        }
        addFlagEdges();
    }

private:
    void addLane(const Character& c)
    {
        Lane lane;
        lane.character = &c;
        size_t laneIndex = m_graph.lanes.size();
        std::set<std::string> hintGroups;
        for (const Message& m : c.messages) {
            if (!m.hintid.empty())
                hintGroups.insert(m.hintid);
        }
        for (const Message& m : c.messages) {
            GraphNode n;
            n.character = &c;
            n.message = &m;
            n.lane = laneIndex;
            // The order decides when several apply: an invisible message is a pause even if it
            // belongs to a hint group, and a hint on the wall counts as a hint.
            n.kind = m.isInvisible() ? NodeKind::Pause : !m.hintid.empty() ? NodeKind::Hint : m.wall ? NodeKind::Wall : NodeKind::Private;
            n.reachable = m_reach.delivered.count(&m) > 0;
            // A message without an index is named by its position instead, such as "body[4]".
            n.title = m.idx >= 0 ? std::to_string(m.idx) : "body[" + std::to_string(m.position) + "]";
            if (!m.label.empty())
                n.title += " \u00B7 " + m.label;
            n.text = !m.text.empty() ? m.text : !m.photo.empty() ? "[photo " + m.photo + "]" : "";
            if (!m.photo.empty() && !m.text.empty())
                n.marks.push_back("photo");
            if (m.labelno > 0)
                n.marks.push_back("sets " + std::to_string(m.labelno));
            // With flags {3, 4, 0}, value 1 gives "needs 3 or 4" and value 2 gives "needs 3 and
            // 4".
            if (m.lfgcon == 1 || m.lfgcon == 2) {
                n.gated = true;
                n.marks.push_back("needs " + flagsText(m.lfg, m.lfgcon == 1 ? " or " : " and "));
            }
            if (m.hasEvent)
                n.marks.push_back(std::string("if ") + (m.event.counterName.empty() ? "points" : m.event.counterName)
                    + (m.event.atLeast ? " \u2265 " : " \u2264 ") + std::to_string(m.event.value));
            if (hasTypedRiddle(m) && !m.hasSelect)
                n.marks.push_back("riddle");
            if (!m.hint.empty() && m.hintid.empty())
                n.marks.push_back("hints");
            for (const auto& g : m.gaya) {
                if (g.kind >= 101 && g.kind <= 200) {
                    n.marks.push_back("wall hints");
                    break;
                }
            }
            if (m.ePoint != 0)
                n.marks.push_back((m.ePoint > 0 ? "+" : "") + std::to_string(m.ePoint) + " pts");
            if (m.end) {
                n.ends = true;
                n.marks.push_back("end");
            } else if (m.stop) {
                n.ends = true;
                n.marks.push_back("stop");
            }
            lane.nodes.push_back(m_graph.nodes.size());
            m_graph.nodes.push_back(std::move(n));
        }
        lane.opensText = openingText(c);
        m_graph.lanes.push_back(std::move(lane));
    }

    // Flag 112 takes precedence: a character that lists it is described as opening after a share,
    // whatever other flags it has. Otherwise flag 5 with a wait of 7200 reads "opens on flag 5,
    // then 2 h".
    std::string openingText(const Character& c) const
    {
        if (c.id == "Tutorial")
            return "opens at the start";
        std::string flags = flagsText(c.profile.fg, c.profile.chf == 2 ? " and " : " or ");
        bool share = std::find(c.profile.fg.begin(), c.profile.fg.end(), 112) != c.profile.fg.end();
        std::string out = share ? "opens after a share" : flags.empty() ? "never opens" : "opens on flag " + flags;
        if (c.profile.wait > 0)
            out += ", then " + durationText(c.profile.wait);
        return out;
    }

    // Finds where the story goes next: an explicit label wins, then the message's own nextto, then
    // the message with the next index. The result may be null, which edge() ignores.
    const Message* follower(const Character& c, const Message& m, const std::string& label) const
    {
        if (!label.empty())
            return c.intendedTarget(label);
        if (!m.nextto.empty())
            return c.intendedTarget(m.nextto);
        return c.byIdx(m.idx + 1);
    }

    // A null target adds nothing, so callers can pass lookup results straight on. A delay of -1
    // marks a link that has no wait of its own.
    void edge(const Message& from, const Message* to, EdgeKind kind, std::string label, int delay)
    {
        if (!to)
            return;
        m_graph.edges.push_back(GraphEdge{m_graph.nodeOf(&from), m_graph.nodeOf(to), kind, std::move(label), delay});
    }

    void addEdges(const Character& c, const Message& m)
    {
        if (!m.haltsChain())
            edge(m, follower(c, m, ""), EdgeKind::Next, m.wait > 0 ? durationText(m.wait) : "", m.wait);
        bool canReply = m.wall || chatAcceptsReply(m);
        bool continues = m.wait < 1 && !m.stop && !m.end;
        if (m.hasSelect) {
            // At most three options are drawn. One without a label follows the same fallback as
            // the message itself, and one without a reply text is called "option 2" after its
            // place.
            for (size_t i = 0; canReply && continues && i < m.select.size() && i < 3; ++i) {
                const ReplyOption& o = m.select[i];
                std::string reply = shortText(o.reply.empty() ? "option " + std::to_string(i + 1) : o.reply, 28);
                // The second target below is looked up directly, without the fallback to nextto or
                // the next index.
                edge(m, follower(c, m, o.label), EdgeKind::Option, "\u201C" + reply + "\u201D", o.time);
                if (o.hasLabel2)
                    edge(m, c.intendedTarget(o.label2), EdgeKind::Second, "also: \u201C" + shortText(reply, 16) + "\u201D", o.time2);
            }
        } else if (canReply && continues && hasTypedRiddle(m)) {
            // Without a dinput block both lookups fall back to the same message, so right and
            // wrong coincide and a single "any answer" edge is drawn.
            const Message* right = follower(c, m, m.hasDinput ? m.dilabel : "");
            const Message* wrong = follower(c, m, m.hasDinput ? m.dilabel2 : "");
            if (right == wrong) {
                edge(m, right, EdgeKind::Correct, "any answer", m.dintime);
            } else {
                edge(m, right, EdgeKind::Correct, "\u2713 " + answerText(m), m.dintime);
                std::string tries = m.dinputnum > 0 ? " \u00D7" + std::to_string(m.dinputnum) : "";
                edge(m, wrong, EdgeKind::Wrong, "\u2717 wrong" + tries, m.dintime);
            }
        } else if (m.wall && canReply && continues) {
            edge(m, follower(c, m, ""), EdgeKind::Comment, "any comment", 0);
        }
        // Messages that are hints themselves are left out, so the hint copies do not point at
        // their group again. A group needs two messages or more, and its first arrow alone carries
        // the label.
        if (!m.wall && !m.hint.empty() && chatAcceptsReply(m) && m.hintid.empty()) {
            std::vector<const Message*> group = c.intendedHintGroup(m.hint);
            if (group.size() >= 2) {
                for (const Message* h : group)
                    edge(m, h, EdgeKind::Hint, h == group.front() ? "hints" : "", -1);
            }
        }
    }

    // Flags drawn as the links between lanes: a message that sets a character's opening flag and
    // looks at it (chkids) opens it; a message that sets a gate's flag lets the gated one through.
    void addFlagEdges()
    {
        // Collected over the whole story before any gate is looked at, because the message setting
        // a flag may belong to a later character.
        std::map<int, std::vector<const Message*>> setters;
        std::map<const Message*, const Character*> owner;
        for (const Character& c : m_story.characters) {
            for (const Message& m : c.messages) {
                owner[&m] = &c;
                if (m.labelno > 0)
                    setters[m.labelno].push_back(&m);
            }
        }
        for (const Character& c : m_story.characters) {
            for (const Message& m : c.messages) {
                if (m.labelno <= 0)
                    continue;
                for (const std::string& id : m.chkids) {
                    const Character* other = m_story.intendedCharacter(id);
                    // The character must exist, have a first message for the arrow to land on, and
                    // list this flag among those that open it.
                    bool opensIt = other && !other->messages.empty()
                        && std::find(other->profile.fg.begin(), other->profile.fg.end(), m.labelno) != other->profile.fg.end();
                    if (opensIt)
                        edge(m, &other->messages.front(), EdgeKind::Opens, "opens " + (other->profile.name.empty() ? other->id : other->profile.name),
                            other->profile.wait);
                }
            }
            for (const Message& m : c.messages) {
                if (m.lfgcon != 1 && m.lfgcon != 2)
                    continue;
                for (int flag : m.lfg) {
                    // Empty slots find nothing here, since only flags above zero were collected.
                    // Each setter gets its own arrow, except a message that sets the flag it waits
                    // for itself.
                    for (const Message* s : setters[flag]) {
                        if (s != &m)
                            edge(*s, &m, EdgeKind::Gate, "flag " + std::to_string(flag), -1);
                    }
                }
            }
        }
    }

    const Story& m_story;
    StoryGraph& m_graph;
    storycheck::Reachable m_reach;
};

} // namespace

StoryGraph StoryGraph::build(const Story& story)
{
    StoryGraph graph;
    Builder(story, graph).run();
    return graph;
}

// Searches from the start for each call, and an edge needs two calls. SIZE_MAX means the message
// has no node and must not be used as an index.
size_t StoryGraph::nodeOf(const Message* message) const
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].message == message)
            return i;
    }
    return SIZE_MAX;
}

// Shows the two largest units and drops the rest, leaving out a second unit that is zero: 90 is "1
// min 30 s", 3600 is "1 h" and 90061 is "1 d 1 h".
std::string durationText(int seconds)
{
    if (seconds < 60)
        return std::to_string(seconds) + " s";
    if (seconds < 3600) {
        int m = seconds / 60, s = seconds % 60;
        return std::to_string(m) + " min" + (s ? " " + std::to_string(s) + " s" : "");
    }
    if (seconds < 86400) {
        int h = seconds / 3600, m = seconds % 3600 / 60;
        return std::to_string(h) + " h" + (m ? " " + std::to_string(m) + " min" : "");
    }
    int d = seconds / 86400, h = seconds % 86400 / 3600;
    return std::to_string(d) + " d" + (h ? " " + std::to_string(h) + " h" : "");
}

// Keeps the first line, at most limit characters of it, and adds an ellipsis on top when anything
// was dropped. A second line counts as dropped text, so "Hello.\nBye" becomes "Hello…" even with
// room to spare.
std::string shortText(const std::string& text, size_t limit)
{
    std::string line = text.substr(0, text.find('\n'));
    if (utf8Length(line) <= limit && line.size() == text.size())
        return line;
    // Cut at a character boundary within the limit, then back to the last space.
    size_t bytes = 0, chars = 0;
    while (bytes < line.size() && chars < limit) {
        ++bytes;
        while (bytes < line.size() && (static_cast<unsigned char>(line[bytes]) & 0xC0) == 0x80)
            ++bytes;
        ++chars;
    }
    std::string cut = line.substr(0, bytes);
    if (bytes < line.size()) {
        size_t space = cut.find_last_of(' ');
        // A space in the first half is ignored, as going back to it would lose too much. "Meet me
        // at the station" with limit 16 is cut inside the last word and goes back to "Meet me at
        // the…".
        if (space != std::string::npos && space > cut.size() / 2)
            cut.resize(space);
    }
    while (!cut.empty() && (cut.back() == ' ' || cut.back() == ',' || cut.back() == '.'))
        cut.pop_back();
    return cut + "\u2026";
}

} // namespace qh::storygraph
