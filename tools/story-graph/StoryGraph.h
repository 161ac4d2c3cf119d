#pragma once

#include "StoryModel.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qh::storygraph {

using storycheck::Character;
using storycheck::Message;
using storycheck::Story;

enum class NodeKind { Wall, Private, Pause, Hint };

struct GraphNode {
    const Character* character = nullptr;
    const Message* message = nullptr;
    size_t lane = 0;
    NodeKind kind = NodeKind::Private;
    bool reachable = true;
    std::string title; // "12 · j_help"
    std::string text;  // the message as shown ("{player_name}" kept), or the photo's name
    // Short marks: flags set, gates, riddles, ends; drawn as badges under the text.
    std::vector<std::string> marks;
    bool gated = false;
    bool ends = false;
};

enum class EdgeKind {
    Next,    // goes on by itself after the message's wait
    Option,  // a reply option
    Second,  // an option's second message (label2)
    Correct, // a correct typed answer
    Wrong,   // attempts ran out
    Comment, // any comment moves a wall post on
    Hint,    // a chat hint
    Opens,   // a flag and chkids open another character
    Gate,    // a flag that opens a gated message
};

struct GraphEdge {
    size_t from = 0;
    size_t to = 0;
    EdgeKind kind = EdgeKind::Next;
    std::string label;
    int delay = 0; // seconds until the target arrives; -1 = not timed
};

struct Lane {
    const Character* character = nullptr;
    std::vector<size_t> nodes; // in file order
    std::string opensText;     // "opens on flag 109", "opens after a share", "first"
};

// The story as a graph: one lane per character, one node per message in story (file) order, and
// an edge for every way the engine moves from one message to another, labelled with the option,
// the answer or the flag that takes it. Misspelt jumps are followed as the checker follows them.
struct StoryGraph {
    std::vector<Lane> lanes;
    std::vector<GraphNode> nodes;
    std::vector<GraphEdge> edges;

    static StoryGraph build(const Story& story);
    // The node of a message, or SIZE_MAX.
    size_t nodeOf(const Message* message) const;
};

// "20 s", "5 min", "2 h 30 min", "3 d".
std::string durationText(int seconds);
// The first line of a text, cut at a word to at most limit characters with an ellipsis.
std::string shortText(const std::string& text, size_t limit);

} // namespace qh::storygraph
