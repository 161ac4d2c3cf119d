#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qh {
class LmSenario;
class VirtualClock;
}

namespace qh::story {

// One step the explorer can take from a state: a reply the screens offer, a share, or waiting
// for the next arrival. It knows how to do itself on the engine and how a script writes it.
struct ExploreAction {
    enum class Kind { Wait, Answer, Choose, Hint, Share };

    Kind kind = Kind::Wait;
    bool wall = false;
    std::string aid;
    int position = -1;
    int option = -1;
    std::string text;
    // Wait: the clock moves to this time, then one check.
    int32_t until = 0;
    // The line of a player script that does the same.
    std::string script;

    void perform(LmSenario& engine, VirtualClock& clock) const;

    // A chat or wall post the screens let the player reply to now, with every reply worth
    // trying: each option, each accepted answer and a wrong one, and the hint when offered.
    struct Open {
        enum class Kind {
            // The story waits for a reply.
            Required,
            // The story goes on by itself and a reply arms nothing (a poll): now or never.
            Poll,
            // The story goes on by itself, but a reply arms or disarms an arrival: a comment
            // on a plain post arms the message after it again, one on a post that stops or ends
            // the branch disarms the character's next wall post.
            Crossing,
        };
        // "ID" for a chat, "ID:IDX" for a wall post.
        std::string name;
        Kind kind = Kind::Required;
        // A reply now would cut across an entry that is armed (Crossing only).
        bool crossesNow = false;
        std::vector<ExploreAction> replies;
    };

    // Everything open now, in a fixed order: chats by character, then the wall, oldest first.
    static std::vector<Open> open(LmSenario& engine, const std::string& playerName);
};

} // namespace qh::story
