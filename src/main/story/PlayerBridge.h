#pragma once

#include "platform/bridge/RecordingBridge.h"

#include <string>
#include <string_view>

namespace qh::story {

// The platform side as the story player plays it: every method of the bridge class recorded
// and answering its documented default, but for the word conversion (the desktop one), the
// trim and the game version (the build setting). The explorer plays without the platform:
// only the answers the story needs (word conversion, trim), and the rest left unanswered.
class PlayerBridge {
public:
    enum class Platform { Recorded, StoryOnly };

    explicit PlayerBridge(Platform platform = Platform::Recorded);
    // Forgets the calls recorded so far.
    void forget() { m_bridge.clear(); }

    // The calls since the last time, as one JSON line, and forgets them.
    std::string takeCallsText();

    // As the platform's string trim: control characters and spaces off both ends.
    static std::string trim(std::string_view text);

private:
    RecordingBridge m_bridge;
};

} // namespace qh::story
