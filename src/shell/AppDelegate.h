#pragma once

#include "platform/core/RefPtr.h"

#include <functional>
#include <string>

namespace qh {

class Scene;

// The application object: turns the platform's lifecycle events (launch, background, foreground,
// a tapped notification) into the game's own steps. One per process, main thread only. The shell
// knows no screen: the game installs the factory of its first scene.
class AppDelegate {
public:
    static constexpr const char* kUuidKey = "UUID";
    static constexpr const char* kLastLaunchKey = "LAST_LAUNCH_TIME";

    using SceneFactory = std::function<RefPtr<Scene>()>;

    static AppDelegate& instance();

    // The scene shown first (the start-up screen).
    void setStartupSceneFactory(SceneFactory factory);
    // Design resolution, search path, screen constants, the first scene, the device identifier,
    // the analytics start and the download manager. The first scene's timers run after it returns.
    bool applicationDidFinishLaunching();
    // Stops drawing, tells the analytics log, and saves the story unless an update is running or
    // the start-up has not yet built the story on saves it has checked.
    void applicationDidEnterBackground();
    // Restarts drawing and files an update of everything that fell due meanwhile.
    void applicationWillEnterForeground();
    bool isInBackground() const { return m_background; }

    // A tapped notification's character id. Before any story screen has been shown the start-up
    // and login screens run and the tap is dropped: the first story screen's driver delivers
    // everything that is due anyway.
    static void receiveLocalNotification(const std::string& id);
    // Reports the whole days since the last launch or return, then stores now.
    void sendRevisit();

    // Back to the state of a fresh process (tests).
    void resetForTesting();

private:
    AppDelegate() = default;

    SceneFactory m_startupFactory;
    bool m_background = false;
};

} // namespace qh
