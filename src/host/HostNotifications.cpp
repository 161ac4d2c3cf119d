/*
 * Moves due notifications from the schedule either straight to the launch handler or through a
 * waiting queue to banners. deliverLaunchNotifications() opens the way for banners; until then
 * check() leaves the schedule alone. The ticker drives check(), and a closing banner calls
 * showNextBanner(), so at most one is tracked at a time.
 */
#include "host/HostNotifications.h"

#include "host/NotificationBanner.h"
#include "platform/core/Clock.h"
#include "platform/stage/Director.h"

namespace qh {

HostNotifications::HostNotifications(std::string schedulePath, float bannerSeconds, Launch launch)
    : m_schedule(std::move(schedulePath))
    , m_bannerSeconds(bannerSeconds)
    , m_launch(std::move(launch))
{
    attachTicker();
}

void HostNotifications::attachTicker()
{
    // Again after a director reset, which takes the overlay and its timers away.
    if (m_ticker && m_ticker->parent())
        return;
    m_ticker = Node::create();
    m_ticker->schedule("due", [this](float) { check(); }, kCheckInterval);
    Director::instance().overlay().addChild(m_ticker);
    // A banner taken off the overlay by the reset will not report its closing here, so it is
    // forgotten; otherwise check() would wait for it forever.
    if (m_banner && !m_banner->parent())
        m_banner = nullptr;
}

HostNotifications::~HostNotifications()
{
    // The ticker and the banner hold callbacks that capture this, so both leave the overlay along
    // with it.
    m_ticker->removeFromParent();
    if (m_banner)
        m_banner->removeFromParent();
}

void HostNotifications::schedule(std::string_view text, int delay, std::string_view scenario, int index)
{
    attachTicker();
    m_schedule.schedule(index, text, scenario, delay, Clock::current().now());
}

void HostNotifications::deliverLaunchNotifications()
{
    attachTicker();
    m_launched = true;
    for (const ScheduledNotification& due : m_schedule.takeDue(Clock::current().now()))
        m_launch(due.scenario);
}

void HostNotifications::check()
{
    // Until the launch has taken what fell due while the game was closed, nothing shows.
    if (!m_launched)
        return;
    for (ScheduledNotification& due : m_schedule.takeDue(Clock::current().now()))
        m_waiting.push_back(std::move(due));
    // While a banner is up the new arrivals only queue; its closed callback fetches the next one.
    if (!m_banner)
        showNextBanner();
}

void HostNotifications::showNextBanner()
{
    // When a closing banner calls this, its close() still holds a reference, so dropping ours does
    // not destroy it in the middle of the call.
    m_banner = nullptr;
    if (m_waiting.empty())
        return;
    ScheduledNotification next = std::move(m_waiting.front());
    m_waiting.pop_front();
    std::string scenario = next.scenario;
    m_banner = NotificationBanner::create(
        next.text, m_bannerSeconds, [this, scenario] { m_launch(scenario); }, [this] { showNextBanner(); });
    Director::instance().overlay().addChild(m_banner, kOverlayZ);
}

} // namespace qh
