#pragma once

#include "PlayerOptions.h"

#include <string>
#include <string_view>

namespace qh {
class LmNewsFeed;
class LmSenario;
}

namespace qh::story {

class StoryTranscript;

// The player's actions as the screens carry them out: each is checked against what the screens
// would offer (refused with the reason, or done anyway with --allow-any), performed through the
// engine's response operations, and told in the transcript with its outcome.
class PlayerActions {
public:
    enum class Result { Done, Ignored, Refused };

    // What a reply goes to: a wall post, or the chat of a character.
    struct Target {
        LmNewsFeed* post = nullptr;
        std::string aid;
        // As the script wrote it, for the transcript.
        std::string written;
        bool wall() const { return aid.empty(); }
    };

    PlayerActions(StoryTranscript& transcript, PlayerOptions::Actions actions);

    // A wall post by its position on the wall or as ID:IDX (the newest delivery of that message).
    // nullptr with the reason when it names none; false in syntax when it is neither form.
    static LmNewsFeed* findPost(const LmSenario& engine, std::string_view reference, bool& syntax, std::string& reason);

    Result name(std::string_view text);
    Result addFriend(LmSenario& engine, std::string_view aid);
    Result answer(LmSenario& engine, const Target& target, std::string_view text);
    Result choose(LmSenario& engine, const Target& target, int option);
    Result hint(LmSenario& engine, const Target& target);
    Result share(LmSenario& engine);

private:
    // The refusal line; true when the action goes ahead anyway (--allow-any).
    bool refuse(std::string_view action, std::string_view reason);
    std::string whose(const LmSenario& engine, const Target& target) const;

    StoryTranscript& m_transcript;
    PlayerOptions::Actions m_actions;
};

} // namespace qh::story
