#pragma once

#include "engine/LmAvatar.h"
#include "engine/LmMessage.h"
#include "engine/LmNewsFeed.h"

#include <string>
#include <string_view>
#include <vector>

namespace qh {
class LmSenario;
}

namespace qh::story {

// What the game's screens would let the player do with a wall post or a chat right now: the
// comment button or the chat bar, the hint chooser, the options, gossip or typed panel. The
// player refuses what they would not offer, and the explorer plays exactly what they offer.
class ScreenRules {
public:
    enum class Panel { None, Options, Gossip, Typed };

    struct Offer {
        RefPtr<LmAvatar> avatar;
        RefPtr<LmMessage> message;
        RefPtr<LmNewsFeed> entry;
        Panel panel = Panel::None;
        // Option positions the panel lists, in order.
        std::vector<int> options;
        // The hint chooser comes first and "Hint please!" can be asked.
        bool hint = false;
        // Characters the text box takes.
        int maxLength = 40;
        // Why the button or bar is inactive; "" when it is active.
        std::string closed;

        bool active() const { return closed.empty(); }
    };

    // The comment button of a wall post (the same on the wall and on a profile).
    static Offer wallPost(const LmSenario& engine, LmNewsFeed* entry);
    // The chat bar of a character's private chat.
    static Offer chat(const LmSenario& engine, std::string_view aid);

    // Why the screen would not send this typed text; "" when it would.
    // What the answer box of an answer mode keeps of a typed text, as the game's text box filters
    // it: the number keyboard (modes 1 and 3) keeps digits (full-width ones as ASCII) and one
    // point, the others (the e-mail keyboard of mode 2 too) drop line breaks.
    static std::string boxKeeps(int32_t dinputcon, std::string_view typed);
    static std::string typedProblem(const Offer& offer, std::string_view text);
    static std::string optionProblem(const Offer& offer, int option);
    static std::string hintProblem(const Offer& offer);
};

} // namespace qh::story
