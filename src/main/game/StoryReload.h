#pragma once

#include "platform/core/RefPtr.h"

#include <chrono>
#include <memory>
#include <set>
#include <string>

namespace qh {
class Node;
}
namespace qh::story {
class FolderWatch;
}

namespace qh::game {

// --watch: the running game follows the story folder as the writer saves. Once the saves have
// settled the story is checked; a clean story is loaded in place of the running one (the save is
// written first and read back, and the screen on display is built again, so the writer stays
// where they were, and pictures drawn again show anew), while a story with errors is not loaded: the checker's first problem shows
// over the screen until a save fixes it.
class StoryReload {
public:
    // gameContentDir: the game's own content, under which the story folder is played.
    StoryReload(std::string contentDir, std::string gameContentDir);
    ~StoryReload();

    bool watching() const;
    // Between frames: notes saves and handles them once the folder has been quiet a moment.
    void poll();
    // Headless scripts: blocks (no frames pass) until a save comes and is handled. False when
    // none came within the deadline or no story screen was on display to reload.
    bool waitForReload(std::chrono::seconds deadline);

    // Reloads now, as after a save; false when the story was not loaded (a problem, or no story
    // screen on display yet, in which case it is tried again at the next poll).
    bool reload();
    // The problem shown, "" when none.
    const std::string& problem() const { return m_problem; }

    static constexpr int kOverlayTag = 0x51d0;

private:
    bool noteChanges();
    void showProblem();

    std::string m_contentDir;
    std::string m_gameContentDir;
    std::unique_ptr<story::FolderWatch> m_watch;
    bool m_pending = false;
    std::set<std::string> m_changedImages; // drawn again since the last reload
    std::chrono::steady_clock::time_point m_lastChange;
    std::string m_problem;
    RefPtr<Node> m_overlay;
};

} // namespace qh::game
