/*
 * Draws a strip with a title and a body text, and removes itself after a tap, a swipe, a timeout
 * or dismiss(). All four ways end in close(), which runs the closed handler once. Two timers work
 * side by side: "close" ends the banner's time, and "hold" asks every frame whether the banner
 * must hide, stopping and restarting "close" as the answer changes.
 */
#include "host/NotificationBanner.h"

#include "host/HostWidgets.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Label.h"

namespace qh {

namespace {
constexpr Color4B kBannerColour { 32, 68, 92, 240 };
constexpr Color4B kAccent { 236, 134, 80, 255 };
} // namespace

Rect NotificationBanner::area()
{
    return Rect(20, 830, 600, 110);
}

RefPtr<NotificationBanner> NotificationBanner::create(std::string text, float seconds, std::function<void()> tapped,
    std::function<void()> closed)
{
    return RefPtr<NotificationBanner>(new NotificationBanner(std::move(text), seconds, std::move(tapped), std::move(closed)));
}

NotificationBanner::NotificationBanner(std::string text, float seconds, std::function<void()> tapped, std::function<void()> closed)
    : m_text(std::move(text))
    , m_tapped(std::move(tapped))
    , m_closed(std::move(closed))
{
    Rect box = area();
    setContentSize(box.size);
    // Puts the node's own corner at (20, 830), so the children and the touch tests below use
    // coordinates relative to the banner.
    setPosition(box.origin);
    setTouchPriority(kTouchPriority);
    setSwallowTouches(SwallowTouches::Yes);
    setTouchEnabled(true);
    addChild(ColorLayer::create(kBannerColour, box.size));
    auto strip = ColorLayer::create(kAccent, Size(8, box.size.height));
    addChild(strip);
    auto title = hostui::makeText(Rect(24, 70, 560, 34), "Quietholm", 22, Color3B { 236, 134, 80 });
    title->setHorizontalAlignment(TextAlignment::Left);
    addChild(title);
    // Reads m_text because the parameter was already moved from in the initialiser list.
    m_body = hostui::makeText(Rect(24, 8, 560, 62), m_text, 26, hostui::kWhite);
    m_body->setHorizontalAlignment(TextAlignment::Left);
    addChild(m_body);
    m_seconds = seconds;
    scheduleOnce("close", [this](float) { close(); }, seconds);
    schedule("hold", [this](float) { followHold(); }, 0);
}

void NotificationBanner::followHold()
{
    const bool held = m_held && m_held();
    // Goes on only when the answer changes, or the close timer would restart every frame. With 5
    // seconds set, a banner hidden after 3 gets the full 5 again, not the remaining 2.
    if (held == m_holding)
        return;
    m_holding = held;
    setVisible(!held);
    // Its whole time once it can be seen: a banner hidden behind a dialog is not a banner read.
    unschedule("close");
    if (!held)
        scheduleOnce("close", [this](float) { close(); }, m_seconds);
}

void NotificationBanner::setText(std::string text)
{
    m_text = std::move(text);
    if (m_body)
        m_body->setString(m_text);
}

bool NotificationBanner::onTouchBegan(Touch& touch)
{
    Vec2 local = convertTouchToNodeSpace(touch);
    return !m_done && !m_holding && Rect(Vec2(), contentSize()).containsPoint(local);
}

void NotificationBanner::onTouchEnded(Touch& touch)
{
    // The timer or dismiss() may have closed the banner while the finger was down.
    if (m_done)
        return;
    // Pushed up or aside, as on a phone: the banner goes without opening anything, and what it
    // covered (the header's Back) is free again at once.
    if (touch.location.distance(touch.startLocation) > kSwipeDistance) {
        close();
        return;
    }
    Vec2 local = convertTouchToNodeSpace(touch);
    if (!Rect(Vec2(), contentSize()).containsPoint(local))
        return;
    // The tap handler runs before close(), since the closed handler may discard what the tap
    // needs.
    if (m_tapped)
        m_tapped();
    close();
}

void NotificationBanner::close()
{
    if (m_done)
        return;
    m_done = true;
    // The parent and the closed handler may both let go of the banner, so this reference keeps it
    // alive to the end of the call.
    RefPtr<NotificationBanner> keep(this);
    removeFromParent();
    if (m_closed)
        m_closed();
}

} // namespace qh
