/*
 * Builds the whole panel in the constructor and then leaves it to a one-second timer. Each tick
 * lowers the remaining count and rewrites the number, and the last tick takes the panel off the
 * stage and runs the completion.
 */
#include "host/RewardVideoLayer.h"

#include "foundation/UiText.h"
#include "host/HostWidgets.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/Label.h"

#include <algorithm>

namespace qh {

RefPtr<RewardVideoLayer> RewardVideoLayer::create(const char* provider, int seconds, std::function<void()> completed)
{
    return RefPtr<RewardVideoLayer>(new RewardVideoLayer(provider, seconds, std::move(completed)));
}

// A length of zero or less counts as one second, which keeps the unsigned repeat count m_left - 1
// from wrapping.
RewardVideoLayer::RewardVideoLayer(const char* provider, int seconds, std::function<void()> completed)
    : m_completed(std::move(completed))
    , m_left(std::max(seconds, 1))
{
    setContentSize(Size(640, 960));
    setTouchPriority(kTouchPriority);
    setSwallowTouches(SwallowTouches::Yes);
    setTouchEnabled(true);
    addChild(ColorLayer::create(Color4B { 16, 20, 28, 240 }, Size(640, 960)));
    auto screen = ColorLayer::create(Color4B { 47, 96, 124, 255 }, Size(560, 315));
    screen->setPosition(40, 400);
    addChild(screen);
    addChild(hostui::makeText(Rect(40, 620, 560, 60), uiText("Rewarded video"), 34, hostui::kWhite));
    addChild(hostui::makeText(Rect(40, 560, 560, 40), std::string(uiText("Provider: ")).append(provider), 24, hostui::kWhite));
    m_count = hostui::makeText(Rect(40, 420, 560, 120), std::to_string(m_left), 96, hostui::kWhite);
    addChild(m_count);
    addChild(hostui::makeText(Rect(40, 300, 560, 60), uiText("The reward follows when the video ends."), 24, hostui::kWhite));
    // Reaching zero takes m_left ticks, the first after one second and then m_left - 1 repeats: a
    // start of 3 shows 3, 2, 1 and ends on the third tick.
    schedule("count", [this](float) { tick(); }, 1.0f, static_cast<unsigned>(m_left - 1), 1.0f);
}

void RewardVideoLayer::tick()
{
    if (--m_left > 0) {
        m_count->setString(std::to_string(m_left));
        return;
    }
    // Leaving the parent may drop the last other reference, and m_completed is still read after
    // that.
    RefPtr<RewardVideoLayer> keep(this);
    removeFromParent();
    if (m_completed)
        m_completed();
}

} // namespace qh
