#pragma once

#include "GameOptions.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qh {
class Clock;
class Random;
}

namespace qh::game {

class ScriptRunner;
class SteppedClock;
class StoryClock;
class StoryReload;

// The whole game for one process: files, clock, window or headless backend, the phone side, the
// screens, the launch, the frame loop, a script if any, and leaving through the background steps.
class Game {
public:
    explicit Game(GameOptions options);
    ~Game();

    // Runs until the player closes the window, the script quits or the headless time is up.
    // 0 on a normal end, 1 when the script failed or the game could not start.
    int run();

private:
    bool setUp();
    bool loadScript();
    void frame(float dt);
    void takeTimedScreenshots(float dt);
    void checkStillFrame(uint64_t drawnBefore);
    void background();
    void foreground();
    bool screenshot(const std::string& path);
    void tearDown();

    GameOptions m_options;
    std::unique_ptr<SteppedClock> m_steppedClock;
    std::unique_ptr<Clock> m_clock;
    StoryClock* m_storyClock = nullptr; // whichever of the two above is installed, if one is
    std::unique_ptr<Random> m_random;
    std::unique_ptr<ScriptRunner> m_script;
    std::unique_ptr<StoryReload> m_reload;
    bool m_quit = false;
    bool m_failed = false;
    // QH_CHECK_STILL_FRAMES (headless): every frame left undrawn is drawn anyway and must show
    // the picture already shown, or the change that was not marked fails the run.
    bool m_checkStillFrames = false;
    double m_gameTime = 0;
    double m_nextShot = 0;
    int m_shotNumber = 0;
};

} // namespace qh::game
