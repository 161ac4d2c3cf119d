#pragma once

#include "platform/stage/Node.h"
#include "platform/stage/TouchDispatcher.h"

#include <functional>

namespace qh {

// A node that can take touches. While it is on the display and touch is enabled it is a
// targeted handler of the director's touch dispatcher. Anchor (0, 0), screen-sized by default.
class Layer : public Node {
public:
    static RefPtr<Layer> create() { return RefPtr<Layer>(new Layer); }
    ~Layer() override;

    struct TouchCallbacks {
        std::function<bool(Touch&)> began;
        std::function<void(Touch&)> moved;
        std::function<void(Touch&)> ended;
        std::function<void(Touch&)> cancelled;
    };

    // Registration follows: a layer off the display is never a handler.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return m_touchEnabled; }
    // Lower runs first; default 0.
    void setTouchPriority(int priority);
    int touchPriority() const { return m_touchPriority; }
    void setSwallowTouches(SwallowTouches swallow);
    SwallowTouches swallowTouches() const { return m_swallow; }
    // For layers that are not subclassed (tools, tests): the default handlers call these.
    void setTouchCallbacks(TouchCallbacks callbacks) { m_callbacks = std::move(callbacks); }
    void setTouchBegan(std::function<bool(Touch&)> began) { m_callbacks.began = std::move(began); }

    // A dialog of the screen under its own veil: what the platform layer draws above the scene
    // (banners) waits while one is on display. See screenDialogOnDisplay.
    void setScreenDialog(bool dialog) { m_screenDialog = dialog; }
    bool isScreenDialog() const { return m_screenDialog; }

    // Return true to claim the touch (then moves and the end follow).
    virtual bool onTouchBegan(Touch& touch);
    virtual void onTouchMoved(Touch& touch);
    virtual void onTouchEnded(Touch& touch);
    virtual void onTouchCancelled(Touch& touch);

    void onEnter() override;
    void onExit() override;

protected:
    Layer();
    void updateRegistration();
    TouchTier touchTier() const;

private:
    bool m_touchEnabled = false;
    int m_touchPriority = 0;
    SwallowTouches m_swallow = SwallowTouches::Yes;
    TouchCallbacks m_callbacks;
    bool m_screenDialog = false;
};

// Whether a visible screen dialog is in the tree under root.
bool screenDialogOnDisplay(const Node& root);

} // namespace qh
