/*
 * Drives the stage frame by frame: step() applies a requested scene change, runs queued tasks,
 * advances actions, timers and a slide, and draws only if the frame mark is set. Scene requests
 * are merely stored until the next step, so a scene is not torn down under the callback that asked
 * for the change. During a slide two scenes are alive, the outgoing one in m_transition and the
 * incoming one in m_running, and touches stay disabled until finishSlide(). Input arrives in frame
 * pixels, is mapped through the viewport and goes on to the touch dispatcher, a scroll view or the
 * focused text client. runLoop() ties this together and sleeps while nothing is due.
 */
#include "platform/stage/Director.h"

#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/stage/Renderer.h"
#include "platform/stage/Scene.h"
#include "platform/stage/ScrollView.h"
#include "platform/stage/TextInputClient.h"

#include <algorithm>
#include <limits>

namespace qh {

Director& Director::instance()
{
    // Never destroyed: nodes released during static destruction still reach it.
    static Director* director = new Director;
    return *director;
}

Director::Director()
    : m_viewport(Size(640, 960), Size(640, 960))
{
}

void Director::reset()
{
    // The focus goes first and without a callback, so the client is not asked to cancel while its
    // scene is being taken down.
    releaseTextInputClient(m_textClient);
    m_pending.reset();
    if (m_transition) {
        // The outgoing scene had its exit-transition hook when the slide began, so only onExit()
        // and the cleanup are still owed.
        auto outgoing = std::move(m_transition->outgoing);
        m_transition.reset();
        if (outgoing->isRunning())
            outgoing->onExit();
        outgoing->cleanupTree();
    }
    if (auto running = std::move(m_running)) {
        if (running->isRunning()) {
            running->onExitTransitionStarted();
            running->onExit();
        }
        running->cleanupTree();
    }
    if (auto overlay = std::move(m_overlay)) {
        overlay->onExitTransitionStarted();
        overlay->onExit();
        overlay->cleanupTree();
    }
    m_touches.cancelAll();
    m_touches.setEnabled(true);
    m_scheduler.unscheduleEverything();
    m_actions.removeEverything();
    m_backend.reset();
    m_viewport.update(Size(640, 960), Size(640, 960));
    m_contentScaleFactor = 1;
    m_animating = true;
    m_drawsSteps = true;
    m_quit = false;
    m_frames = 0;
    m_drawn = 0;
    m_time = 0;
    // The mark makes the next backend draw a first picture even if no node changes.
    FrameMark::set();
}

Node& Director::overlay()
{
    if (!m_overlay) {
        m_overlay = Node::create();
        m_overlay->setContentSize(m_viewport.designSize());
        // The overlay takes no part in scene changes, so both enter hooks run here at once;
        // reset() runs the matching exits.
        m_overlay->onEnter();
        m_overlay->onEnterTransitionFinished();
    }
    return *m_overlay;
}

bool Director::isInOverlay(const Node* node) const
{
    if (!m_overlay)
        return false;
    // Climbs the parent chain, so the cost grows with the node's depth; a null node gives false.
    for (; node; node = node->parent()) {
        if (node == m_overlay.get())
            return true;
    }
    return false;
}

void Director::setDesignResolution(Size size)
{
    if (size.width <= 0 || size.height <= 0) {
        logLine("Director::setDesignResolution ignored %gx%g", size.width, size.height);
        return;
    }
    // Without a backend the frame is taken to be as large as the design area.
    m_viewport.update(size, m_backend ? m_backend->frameSize() : size);
    if (m_overlay)
        m_overlay->setContentSize(size);
    FrameMark::set();
}

bool Director::setBackend(std::unique_ptr<Backend> backend)
{
    // The old backend goes before the new one starts, so after a failed init() there is none at
    // all. Passing null just drops it.
    m_backend.reset();
    if (!backend)
        return true;
    if (!backend->init(m_viewport.designSize())) {
        logLine("Director::setBackend %s failed to start", backend->name());
        return false;
    }
    m_backend = std::move(backend);
    m_viewport.update(m_viewport.designSize(), m_backend->frameSize());
    FrameMark::set();
    return true;
}

void Director::runWithScene(RefPtr<Scene> scene)
{
    if (!scene)
        return;
    if (m_running || m_pending) {
        replaceScene(std::move(scene));
        return;
    }
    m_running = std::move(scene);
    m_running->onEnter();
    m_running->onEnterTransitionFinished();
}

void Director::replaceScene(RefPtr<Scene> scene)
{
    // A second request before the next step overwrites the first, whose scene is then never
    // entered through it.
    if (scene)
        m_pending = Pending { std::move(scene), std::nullopt };
}

void Director::replaceScene(RefPtr<Scene> scene, SceneTransition transition)
{
    if (scene)
        m_pending = Pending { std::move(scene), transition };
}

void Director::applyPending()
{
    if (!m_pending)
        return;
    // A slide still under way is completed first, giving both its scenes their closing hooks. The
    // request is read only afterwards, so one made in those hooks replaces it.
    if (m_transition)
        finishSlide();
    Pending pending = std::move(*m_pending);
    // Emptied before the scene hooks below run, so a request made in one of them is kept for the
    // next step.
    m_pending.reset();
    RefPtr<Scene> old = std::move(m_running);
    // Replacing the running scene by itself does nothing: no hook runs and it is not cleaned up.
    if (old == pending.scene) {
        m_running = std::move(old);
        return;
    }
    if (!old) {
        m_running = std::move(pending.scene);
        m_running->onEnter();
        m_running->onEnterTransitionFinished();
        return;
    }
    // A zero or negative duration means a plain switch, which also keeps step() from dividing by
    // it.
    bool slide = pending.transition && pending.transition->duration > 0 && m_viewport.designSize().width > 0;
    old->onExitTransitionStarted();
    if (!slide) {
        old->onExit();
        old->cleanupTree();
        // Gives up the old scene before the new one enters, so the two need not be in memory
        // together.
        old.reset();
        m_running = std::move(pending.scene);
        m_running->setPosition(0, 0);
        m_running->onEnter();
        m_running->onEnterTransitionFinished();
        return;
    }
    m_touches.setEnabled(false);
    m_running = std::move(pending.scene);
    m_transition = Slide { std::move(old), *pending.transition, 0 };
    // Placed before onEnter(), so the scene enters already off screen. Its transition-finished
    // hook waits for finishSlide().
    placeSlide(0);
    m_running->onEnter();
}

void Director::placeSlide(float progress)
{
    float width = m_viewport.designSize().width;
    // Quadratic ease-out, fast at first and slowing to the end. From the left with width 640,
    // progress 0.5 gives eased 0.75: the new scene stands at -160 and the old one at 480, exactly
    // one width apart.
    float eased = 1 - (1 - progress) * (1 - progress);
    float sign = m_transition->spec.from == SlideFrom::Left ? 1.0f : -1.0f;
    // The new scene pushes the old one out on the far side.
    m_running->setPosition(sign * -width * (1 - eased), 0);
    m_transition->outgoing->setPosition(sign * width * eased, 0);
}

void Director::finishSlide()
{
    // Taken out of the member first, so isInTransition() is already false in the hooks below.
    auto slide = std::move(*m_transition);
    m_transition.reset();
    // Back to the origin, since the scene may be held elsewhere and shown again.
    slide.outgoing->setPosition(0, 0);
    slide.outgoing->onExit();
    slide.outgoing->cleanupTree();
    slide.outgoing.reset();
    m_running->setPosition(0, 0);
    m_touches.setEnabled(true);
    m_running->onEnterTransitionFinished();
}

void Director::step(float dt)
{
    // A negative step would turn back the total time and the slide.
    if (dt < 0)
        dt = 0;
    ++m_frames;
    // The scene change comes before the queued tasks, so they meet the new scene; a change that a
    // task asks for waits for the next step. Both happen even while animation is stopped.
    applyPending();
    MainThreadQueue::instance().drain();
    if (m_animating) {
        m_time += dt;
        m_actions.update(dt);
        m_scheduler.update(dt);
        if (m_transition) {
            m_transition->elapsed += dt;
            // The tolerance absorbs float rounding in the sum of steps: 0.2 s at 1/60 s should end
            // on the 12th step, not on a 13th because the sum fell just short. The step that
            // starts the slide already counts as the first.
            if (m_transition->elapsed + 1e-6f >= m_transition->spec.duration)
                finishSlide();
            else
                placeSlide(m_transition->elapsed / m_transition->spec.duration);
        }
    }
    // Stopped (in the background) too: an uncovered window shows its last picture again.
    if (m_backend && m_drawsSteps && FrameMark::isSet())
        render();
}

void Director::catchUp(float seconds)
{
    // Adds to the total time but not to the frame count, as this is no step.
    if (m_animating && seconds > 0) {
        m_time += seconds;
        m_scheduler.update(seconds);
    }
    if (m_backend && m_drawsSteps && FrameMark::isSet())
        render();
}

double Director::secondsUntilNextFrame() const
{
    // Tested before the stopped state, because step() still applies scenes, runs tasks and draws
    // then.
    if (FrameMark::isSet() || m_pending || m_transition || MainThreadQueue::instance().pendingCount() > 0)
        return 0;
    if (!m_animating)
        return std::numeric_limits<double>::infinity();
    if (m_actions.hasRunningActions())
        return 0;
    return m_scheduler.secondsUntilNextRun();
}

void Director::stepFrames(int frames, float dt)
{
    for (int i = 0; i < frames; ++i)
        step(dt);
}

void Director::render()
{
    if (!m_backend)
        return;
    // Cleared before drawing: a change made while drawing asks for another picture.
    FrameMark::clear();
    Renderer* renderer = m_backend->beginFrame(m_viewport);
    if (!renderer)
        return;
    drawScenes(*renderer);
    m_backend->present();
    ++m_drawn;
}

void Director::drawScenes(Renderer& renderer)
{
    DrawContext root;
    // Painted back to front: outgoing scene, incoming scene, overlay.
    if (m_transition)
        m_transition->outgoing->visit(renderer, root);
    if (m_running)
        m_running->visit(renderer, root);
    if (m_overlay)
        m_overlay->visit(renderer, root);
}

bool Director::saveScreenshot(const std::string& path)
{
    if (!m_backend) {
        logLine("Director::saveScreenshot no backend for %s", path.c_str());
        return false;
    }
    FrameMark::clear();
    Renderer* renderer = m_backend->beginFrame(m_viewport);
    if (!renderer)
        return false;
    drawScenes(*renderer);
    // Saved between drawing and present(), while the frame is still open. The picture is presented
    // and counted even if saving fails.
    bool saved = m_backend->saveScreenshot(path);
    m_backend->present();
    ++m_drawn;
    return saved;
}

void Director::runLoop()
{
    if (!m_backend) {
        logLine("Director::runLoop no backend");
        return;
    }
    // A quit() called before the loop starts is forgotten here.
    m_quit = false;
    while (!m_quit) {
        // Asleep while nothing is due; the time slept is caught up before the waking events and
        // tasks are delivered.
        if (double idle = secondsUntilNextFrame(); idle > kIdleAfter)
            catchUp(static_cast<float>(m_backend->waitForEvents(idle)));
        // A timer run by catchUp() may have called quit(), so the flag is tested before more
        // events are delivered.
        if (m_quit || !m_backend->pollEvents(*this))
            break;
        step(m_backend->nextFrameDelta());
    }
}

void Director::setTextInputClient(TextInputClient* client)
{
    if (client == m_textClient)
        return;
    TextInputClient* previous = m_textClient;
    // The new client is in place before the old one is cancelled, so if the old one then releases
    // itself, releaseTextInputClient() sees that it no longer has the focus and leaves the new one
    // alone.
    m_textClient = client;
    if (previous)
        previous->cancelInput();
    if (m_backend) {
        Rect pixels = client ? m_viewport.designToPixel(client->inputRect()) : Rect();
        m_backend->setTextInput(client != nullptr, pixels);
    }
}

void Director::releaseTextInputClient(TextInputClient* client)
{
    // Only the current holder can give up the focus; a call from another client changes nothing.
    if (!client || client != m_textClient)
        return;
    m_textClient = nullptr;
    if (m_backend)
        m_backend->setTextInput(false, Rect());
}

void Director::updateTextInputRect()
{
    if (m_backend && m_textClient)
        m_backend->setTextInput(true, m_viewport.designToPixel(m_textClient->inputRect()));
}

void Director::pointerDown(int id, Vec2 pixel)
{
    if (!m_viewport.containsPixel(pixel))
        return; // on a border
    m_touches.touchBegan(id, m_viewport.pixelToDesign(pixel));
}

void Director::pointerMoved(int id, Vec2 pixel)
{
    // Unlike pointerDown(), moves and releases are not filtered by the border, so a touch begun
    // inside still ends when the finger is lifted outside.
    m_touches.touchMoved(id, m_viewport.pixelToDesign(pixel));
}

void Director::pointerUp(int id, Vec2 pixel)
{
    m_touches.touchEnded(id, m_viewport.pixelToDesign(pixel));
}

void Director::pointerCancelled(int id)
{
    m_touches.touchCancelled(id);
}

void Director::tap(Vec2 point, int id)
{
    // No step runs between the two, so no time passes for timers or actions during the tap.
    m_touches.touchBegan(id, point);
    m_touches.touchEnded(id, point);
}

void Director::wheel(Vec2 pixel, Vec2 delta, bool zoom)
{
    if (m_viewport.containsPixel(pixel))
        wheelAt(m_viewport.pixelToDesign(pixel), delta, zoom);
}

void Director::wheelAt(Vec2 point, Vec2 delta, bool zoom)
{
    // Keeps the wheel off both scenes during a slide, like touches.
    if (!m_touches.isEnabled())
        return;
    for (auto& handler : m_touches.handlersInOrder()) {
        // A modal overlay (a dialog over the whole screen) keeps the wheel from the scene too.
        if (isInOverlay(handler.get()) && handler->swallowTouches() == SwallowTouches::Yes && handler->isVisibleOnDisplay()
            && handler->worldBoundingBox().containsPoint(point))
            return;
        auto* view = dynamic_cast<ScrollView*>(handler.get());
        // The first visible scroll view under the point takes the wheel, and handlers after it get
        // nothing.
        if (view && view->isVisibleOnDisplay() && view->containsWorldPoint(point)) {
            view->scrollByWheel(delta, zoom);
            return;
        }
    }
}

void Director::textInput(std::string_view text)
{
    if (m_textClient)
        m_textClient->insertText(text);
    updateTextInputRect();
}

void Director::textEditing(std::string_view composition, int cursor)
{
    if (m_textClient)
        m_textClient->setComposition(composition, cursor);
    // The candidate window follows the composition as it grows.
    updateTextInputRect();
}

void Director::keyDown(Key key, KeyModifier modifier)
{
    if (!m_textClient)
        return;
    switch (key) {
    case Key::Backspace:
        m_textClient->deleteBackward();
        break;
    case Key::Return:
        m_textClient->pressReturn(modifier);
        break;
    case Key::Escape:
        // Cancels the input through the client's cancelInput(). With the focus gone, the update
        // below does nothing.
        setTextInputClient(nullptr);
        break;
    }
    updateTextInputRect();
}

void Director::frameResized(Size pixels)
{
    // The design size stays, so layouts are untouched; only the mapping to pixels changes, and the
    // text input rectangle has to be sent again.
    m_viewport.update(m_viewport.designSize(), pixels);
    updateTextInputRect();
    FrameMark::set();
}

void Director::frameExposed()
{
    // No node has changed, so without the mark step() would leave the uncovered window undrawn.
    FrameMark::set();
}

} // namespace qh
