/*
 * Moves notifications from the schedule to the player: those due at launch go straight to the
 * launch handler, later ones gather in m_shown behind one banner. A timer node in the director's
 * overlay drives check(), which stays idle until deliverLaunchNotifications() has run. When the
 * banner closes, its handler empties m_shown, so the next burst starts a new count.
 */
#include "host/HostNotifications.h"

#include "app/DeviceAccess.h"
#include "foundation/UiText.h"
#include "host/NotificationBanner.h"
#include "platform/core/Clock.h"
#include "platform/stage/Director.h"
#include "platform/stage/Layer.h"
#include "platform/stage/Scene.h"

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
    // A banner without a parent is off the stage. Forgetting it makes check() build a new one
    // instead of changing the text of one nobody can see.
    if (m_banner && !m_banner->parent())
        m_banner = nullptr;
}

HostNotifications::~HostNotifications()
{
    // The timer and the banner's handlers hold a bare this, so both nodes must leave the overlay
    // here. Unlike dismiss(), removeFromParent() does not go through the banner's close() and its
    // closed handler.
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

void HostNotifications::cancelAll()
{
    m_schedule.cancelAll();
    // dismiss() runs the closed handler, which already resets both members; the lines below also
    // cover notifications left in m_shown without a banner.
    if (m_banner)
        m_banner->dismiss();
    m_banner = nullptr;
    m_shown.clear();
}

void HostNotifications::check()
{
    // Until the launch has taken what fell due while the game was closed, nothing shows.
    if (!m_launched)
        return;
    std::vector<ScheduledNotification> due = m_schedule.takeDue(Clock::current().now());
    if (due.empty())
        return;
    for (ScheduledNotification& next : due)
        m_shown.push_back(std::move(next));
    if (m_banner)
        m_banner->setText(bannerText(m_shown));
    else
        showBanner();
}

std::string HostNotifications::bannerText(const std::vector<ScheduledNotification>& shown)
{
    if (shown.size() == 1)
        return shown.front().text;
    // From two notifications on, the text gives counts instead of their own words. isPost() adds 0
    // or 1, so four shown with one post among them make 4 - 1 = 3 messages, and both parts are
    // joined.
    size_t posts = 0;
    for (const ScheduledNotification& one : shown)
        posts += isPost(one.text);
    const size_t messages = shown.size() - posts;
    const std::string messageCount = uiText(messages == 1 ? "{n} new message" : "{n} new messages", static_cast<long long>(messages));
    const std::string postCount = uiText(posts == 1 ? "{n} new post" : "{n} new posts", static_cast<long long>(posts));
    if (posts == 0)
        return messageCount;
    if (messages == 0)
        return postCount;
    return messageCount + uiText(" and ") + postCount;
}

bool HostNotifications::isPost(std::string_view text)
{
    if (text.find(kPostMark) != std::string_view::npos)
        return true;
    // The schedule file outlives a change of language, so the English mark is looked for too.
    return text.ends_with(uiText(DeviceAccess::kPostNotice)) || text == uiText(DeviceAccess::kPostNoticeNoSender);
}

void HostNotifications::showBanner()
{
    if (m_shown.empty())
        return;
    m_banner = NotificationBanner::create(
        bannerText(m_shown), m_bannerSeconds,
        [this] {
            // The banner calls this before it closes, while m_shown is still filled; the last
            // entry is the latest to fall due.
            if (!m_shown.empty())
                m_launch(m_shown.back().scenario);
        },
        [this] {
            // Drops this object's reference while the banner is still inside close(), which holds
            // one of its own for that reason.
            m_banner = nullptr;
            m_shown.clear();
        });
    // The overlay is drawn above the whole scene, veils included: the banner waits while the
    // screen shows a dialog of its own.
    m_banner->setHold([] {
        Scene* running = Director::instance().runningScene();
        return running && screenDialogOnDisplay(*running);
    });
    Director::instance().overlay().addChild(m_banner, kOverlayZ);
}

} // namespace qh
