#pragma once

#include "host/NotificationSchedule.h"
#include "platform/core/RefPtr.h"

#include <vector>
#include <functional>
#include <string>

namespace qh {

class Node;
class NotificationBanner;

// Local notifications on the desktop: scheduled into a file that survives restarts, with due
// times from Clock::current() (virtual in headless runs). One that falls due while the game
// runs shows as a banner at the top of the window; tapping it hands its character id to the
// notification entry point. A burst shows as one banner ("3 new messages", "2 new messages and
// 1 new post"): those falling due while a banner shows join it without lengthening its time,
// and a tap opens the latest. Those that fell due while the game was closed are delivered as
// launch notifications by deliverLaunchNotifications(). cancelAll (a reset) also takes the
// banner away.
class HostNotifications {
public:
    // Called with a due notification's scenario (the host posts the entry point).
    using Launch = std::function<void(const std::string& scenario)>;

    static constexpr float kCheckInterval = 0.5f;
    // Under the veils of a rewarded video (20) and of the host's dialogs (40).
    static constexpr int kOverlayZ = 15;
    // What the English texts of wall posts hold (the others are messages); a translated one is
    // known by its translated form.
    static constexpr const char* kPostMark = "new post on the wall";
    static bool isPost(std::string_view text);

    HostNotifications(std::string schedulePath, float bannerSeconds, Launch launch);
    ~HostNotifications();
    HostNotifications(const HostNotifications&) = delete;
    HostNotifications& operator=(const HostNotifications&) = delete;

    void schedule(std::string_view text, int delay, std::string_view scenario, int index);
    void cancel(int index) { m_schedule.cancel(index); }
    void cancelAll();

    // Hands every notification already due to the launch handler, earliest first, and from then
    // on shows the ones falling due as banners.
    void deliverLaunchNotifications();
    // Looks for due notifications now (the overlay's timer does it every kCheckInterval).
    void check();

    const NotificationSchedule& scheduleFile() const { return m_schedule; }
    NotificationBanner* banner() const { return m_banner.get(); }
    // The banner's text for the notifications it stands for.
    static std::string bannerText(const std::vector<ScheduledNotification>& shown);

private:
    void attachTicker();
    void showBanner();

    NotificationSchedule m_schedule;
    float m_bannerSeconds;
    Launch m_launch;
    bool m_launched = false;
    RefPtr<Node> m_ticker;
    RefPtr<NotificationBanner> m_banner;
    std::vector<ScheduledNotification> m_shown; // what the banner stands for, in falling-due order
};

} // namespace qh
