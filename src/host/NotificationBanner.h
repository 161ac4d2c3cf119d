#pragma once

#include "platform/stage/Layer.h"

#include <functional>
#include <string>

namespace qh {

class ColorLayer;
class Label;

// A local notification that fell due while the game runs, shown at the top of the window like
// a phone's banner. Not modal: touches outside it reach the game.
//
// Fixed place in the 640 x 960 design space: (20, 830, 600, 110) with the origin at the bottom
// left, centre (320, 885); for scripts (origin at the top left) centre (320, 75).
// A tap on it calls the tap handler and removes it; a swipe removes it without the handler;
// untouched it goes away after its time.
class NotificationBanner : public Layer {
public:
    static constexpr int kTouchPriority = -10;
    static constexpr float kSwipeDistance = 24;

    static RefPtr<NotificationBanner> create(std::string text, float seconds, std::function<void()> tapped,
        std::function<void()> closed);
    static Rect area();

    const std::string& text() const { return m_text; }
    // What the banner stands for changed (more fell due while it showed); its time stays.
    void setText(std::string text);
    // Goes at once, as if it had timed out.
    void dismiss() { close(); }
    // Asked every frame: while it says so (a dialog of the screen is open under its veil) the
    // banner is hidden and takes no touch, and its time starts again once it shows.
    void setHold(std::function<bool()> held)
    {
        m_held = std::move(held);
        followHold();
    }
    bool isHeld() const { return m_holding; }

    bool onTouchBegan(Touch& touch) override;
    void onTouchEnded(Touch& touch) override;

private:
    NotificationBanner(std::string text, float seconds, std::function<void()> tapped, std::function<void()> closed);
    void close();
    void followHold();

    std::string m_text;
    RefPtr<Label> m_body;
    std::function<void()> m_tapped;
    std::function<void()> m_closed;
    std::function<bool()> m_held;
    float m_seconds = 0;
    bool m_holding = false;
    bool m_done = false;
};

} // namespace qh
