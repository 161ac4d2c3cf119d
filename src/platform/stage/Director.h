#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/ActionManager.h"
#include "platform/stage/Scheduler.h"
#include "platform/stage/TouchDispatcher.h"
#include "platform/stage/Viewport.h"
#include "platform/stage/backends/Backend.h"

#include <memory>
#include <string>
#include <optional>

namespace qh {

class Scene;
class TextInputClient;

enum class SlideFrom { Left, Right };

struct SceneTransition {
    SlideFrom from = SlideFrom::Left;
    float duration = 0.2f;
};

// Runs the stage: the running scene, the frame step, timers, actions, touches and text input.
// One per process. Scene changes asked for during a frame (a touch, a timer, a callback) are
// applied at the start of the next step.
class Director final : public InputSink {
public:
    // The loop sleeps only for longer than a frame; shorter waits are the frame pacing's.
    static constexpr double kIdleAfter = 1.0 / 60;

    static Director& instance();

    // Back to the state of a new process (tests, tools): scene, timers, actions, handlers,
    // focus and backend are dropped; design resolution and scale factor return to defaults.
    void reset();

    // The design resolution every layout is written for (default 640 x 960).
    void setDesignResolution(Size size);
    Size designResolution() const { return m_viewport.designSize(); }
    // With "show all" the visible area is the whole design area.
    Size visibleSize() const { return m_viewport.designSize(); }
    Vec2 visibleOrigin() const { return {}; }
    const Viewport& viewport() const { return m_viewport; }
    // Ratio of the artwork's pixels to design points (the nine-slice insets are divided by it).
    void setContentScaleFactor(float factor) { m_contentScaleFactor = factor > 0 ? factor : 1; }
    float contentScaleFactor() const { return m_contentScaleFactor; }

    // Takes the backend; init is called with the design size unless it was initialised before.
    bool setBackend(std::unique_ptr<Backend> backend);
    Backend* backend() const { return m_backend.get(); }

    // The first scene, shown at once. Later calls act as replaceScene.
    void runWithScene(RefPtr<Scene> scene);
    void replaceScene(RefPtr<Scene> scene);
    // The old scene's exit-transition hook runs when the slide starts, its onExit when it ends.
    void replaceScene(RefPtr<Scene> scene, SceneTransition transition);
    // The scene on display (the incoming one during a slide), or null.
    Scene* runningScene() const { return m_running.get(); }
    bool isInTransition() const { return m_transition.has_value(); }
    bool hasPendingScene() const { return m_pending.has_value(); }

    // Nodes drawn above the running scene (and above a slide) that stay through scene changes:
    // the platform layer's dialogs, notices and videos. Its layers take touches before the
    // scene's, whatever their priorities. On the display from its first use until reset().
    Node& overlay();
    // Whether node is the overlay or one of its descendants.
    bool isInOverlay(const Node* node) const;

    // While stopped, step() only drains the main-thread queue: no timers, actions or drawing.
    void stopAnimation() { m_animating = false; }
    void startAnimation() { m_animating = true; }
    bool isAnimating() const { return m_animating; }

    // One frame: apply a pending scene change, drain the main-thread queue, run actions and
    // timers, advance a slide, then draw through the backend if there is one and something
    // drawn changed (FrameMark) since the last picture.
    void step(float dt);
    // Whether step() draws the frames that changed (the default). Off, only render() and
    // saveScreenshot() draw: a headless run that is looked at only through its screenshots.
    void setDrawsSteps(bool draws) { m_drawsSteps = draws; }
    // How long the loop may sleep before the next step changes anything unless an event comes:
    // 0 when a frame is due (a change to draw, an action, a slide, a per-frame update, a task
    // posted to the main thread), else the seconds until the next timer, or infinity (stopped,
    // or no timer at all).
    double secondsUntilNextFrame() const;
    // The seconds the loop slept while nothing was due (see secondsUntilNextFrame): timers move
    // on by them and run when due, and what changed is drawn. Tasks posted meanwhile, touches and
    // actions wait for the next step, so an action they start begins with an ordinary frame.
    void catchUp(float seconds);
    // Steps frames of fixed dt (tests and tools).
    void stepFrames(int frames, float dt = 1.0f / 60);
    // Polls, steps and draws until the backend reports quit or quit() is called; sleeps while
    // nothing is due (see secondsUntilNextFrame).
    void runLoop();
    void quit() { m_quit = true; }
    // Draws the current frame without stepping.
    void render();
    // Draws the current frame and writes it as PNG; false (one log line) without a backend.
    bool saveScreenshot(const std::string& path);

    uint64_t frameCount() const { return m_frames; }
    // Pictures drawn through the backend (steps that drew, render, screenshots).
    uint64_t drawnFrames() const { return m_drawn; }
    // Sum of the dt of every animated step.
    double totalTime() const { return m_time; }

    Scheduler& scheduler() { return m_scheduler; }
    ActionManager& actionManager() { return m_actions; }
    TouchDispatcher& touchDispatcher() { return m_touches; }

    // Keyboard focus: the edit box that is being edited, or null.
    // Setting another client cancels the previous one's input.
    void setTextInputClient(TextInputClient* client);
    TextInputClient* textInputClient() const { return m_textClient; }
    // Drops the focus without calling the client back (a box leaving the display or dying).
    void releaseTextInputClient(TextInputClient* client);

    // Input in frame pixels, as the backends report it (also for tests of the mapping).
    void pointerDown(int id, Vec2 pixel) override;
    void pointerMoved(int id, Vec2 pixel) override;
    void pointerUp(int id, Vec2 pixel) override;
    void pointerCancelled(int id) override;
    void wheel(Vec2 pixel, Vec2 delta, bool zoom) override;
    void textInput(std::string_view text) override;
    void textEditing(std::string_view composition, int cursor) override;
    void keyDown(Key key, KeyModifier modifier) override;
    void frameResized(Size pixels) override;
    void frameExposed() override;

    // Input in design coordinates (tests).
    void touchBegan(Vec2 point, int id = 0) { m_touches.touchBegan(id, point); }
    void touchMoved(Vec2 point, int id = 0) { m_touches.touchMoved(id, point); }
    void touchEnded(Vec2 point, int id = 0) { m_touches.touchEnded(id, point); }
    // A whole tap: began and ended at the point.
    void tap(Vec2 point, int id = 0);
    void wheelAt(Vec2 point, Vec2 delta, bool zoom = false);

private:
    Director();
    struct Pending {
        RefPtr<Scene> scene;
        std::optional<SceneTransition> transition;
    };
    struct Slide {
        RefPtr<Scene> outgoing;
        SceneTransition spec;
        float elapsed = 0;
    };

    void applyPending();
    void drawScenes(Renderer& renderer);
    void finishSlide();
    void placeSlide(float progress);
    void updateTextInputRect();

    Viewport m_viewport;
    float m_contentScaleFactor = 1;
    std::unique_ptr<Backend> m_backend;
    Scheduler m_scheduler;
    ActionManager m_actions;
    TouchDispatcher m_touches;
    RefPtr<Scene> m_running;
    RefPtr<Node> m_overlay;
    std::optional<Pending> m_pending;
    std::optional<Slide> m_transition;
    TextInputClient* m_textClient = nullptr;
    bool m_animating = true;
    bool m_drawsSteps = true;
    bool m_quit = false;
    uint64_t m_frames = 0;
    uint64_t m_drawn = 0;
    double m_time = 0;
};

} // namespace qh
