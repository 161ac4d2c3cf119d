#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

// One scheduled local notification.
struct ScheduledNotification {
    int index = 0; // the character's "cidx": scheduling again replaces, cancelling goes by it
    std::string scenario; // handed back through the notification entry point
    std::string text;
    int32_t due = 0; // seconds since the epoch
};

// The local notifications the desktop has scheduled, kept in a file of the writable directory
// (replaced atomically on every change) so they survive a restart. A broken file is read as
// an empty schedule, with one log line.
class NotificationSchedule {
public:
    static constexpr const char* kFileName = "host_notifications.json";
    static constexpr size_t kMaxFileBytes = 1u << 20;

    explicit NotificationSchedule(std::string path);

    // Due at now + delay (a negative delay is due now); replaces an entry of the same index.
    void schedule(int index, std::string_view text, std::string_view scenario, int delay, int32_t now);
    void cancel(int index);
    void cancelAll();
    // Removes and returns every entry due at now or earlier, earliest first.
    std::vector<ScheduledNotification> takeDue(int32_t now);

    const std::vector<ScheduledNotification>& entries() const { return m_entries; }
    const std::string& path() const { return m_path; }

private:
    void load();
    void save() const;

    std::string m_path;
    std::vector<ScheduledNotification> m_entries; // in scheduling order
};

} // namespace qh
