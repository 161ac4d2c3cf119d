#pragma once

#include "platform/bridge/RecordingBridge.h"

#include <string>

namespace qh::story {

// The platform side as the story player plays it: every method of the bridge class recorded
// and answering its documented default, but for the word conversion (the desktop one) and the
// game version (the build setting).
class PlayerBridge {
public:
    PlayerBridge();

    // The calls since the last time, as one JSON line, and forgets them.
    std::string takeCallsText();

private:
    RecordingBridge m_bridge;
};

} // namespace qh::story
