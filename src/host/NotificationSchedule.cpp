/*
 * Holds the pending notifications in memory and mirrors them to one JSON array file. The
 * constructor fills the list from disk; later changes edit the list first and then rewrite the
 * whole file. The caller supplies the clock in seconds and polls takeDue to collect what has
 * fallen due. Loading and scheduling both drop an older entry of the same index before appending,
 * so an index occurs at most once.
 */
#include "host/NotificationSchedule.h"

#include "platform/core/Log.h"
#include "platform/json/OutsideJson.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/FileUtils.h"

#include <algorithm>
#include <limits>
#include <sys/stat.h>

namespace qh {

namespace {

// The range is tested before the cast, because converting a double outside int32_t is undefined.
// 3.0 passes, 3.5 fails as it truncates to 3, and NaN fails the first comparison.
bool isInt(const picojson::value& value)
{
    if (!value.is<double>())
        return false;
    double number = value.get<double>();
    return number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max() && number == static_cast<int32_t>(number);
}

} // namespace

NotificationSchedule::NotificationSchedule(std::string path)
    : m_path(std::move(path))
{
    load();
}

void NotificationSchedule::load()
{
    // Tells a missing file, normal on a first start, from one that exists but cannot be read,
    // which is logged below.
    struct stat info {};
    if (::stat(m_path.c_str(), &info) != 0)
        return; // nothing scheduled yet
    std::optional<std::string> text = readWholeFile(m_path, kMaxFileBytes);
    picojson::value root;
    std::string error = text ? json::OutsideJson::parse(*text, root) : std::string("unreadable or too large");
    if (error.empty() && !root.is<picojson::array>())
        error = "not a list";
    if (!error.empty()) {
        logLine("NotificationSchedule: %s is broken (%s); starting with no scheduled notifications", m_path.c_str(), error.c_str());
        return;
    }
    size_t skipped = 0;
    for (const picojson::value& item : root.get<picojson::array>()) {
        // The object test must come first, since get(key) needs an object. A missing key reads as
        // null and fails its type test.
        if (!item.is<picojson::object>() || !isInt(item.get("index")) || !isInt(item.get("due")) || !item.get("scenario").is<std::string>()
            || !item.get("text").is<std::string>()) {
            ++skipped;
            continue;
        }
        ScheduledNotification entry;
        entry.index = static_cast<int>(item.get("index").get<double>());
        entry.due = static_cast<int32_t>(item.get("due").get<double>());
        entry.scenario = item.get("scenario").get<std::string>();
        entry.text = item.get("text").get<std::string>();
        // Of two entries in the file with the same index, the later one wins.
        std::erase_if(m_entries, [&](const ScheduledNotification& e) { return e.index == entry.index; });
        m_entries.push_back(std::move(entry));
    }
    if (skipped)
        logLine("NotificationSchedule: skipped %zu malformed entries of %s", skipped, m_path.c_str());
}

void NotificationSchedule::save() const
{
    picojson::array list;
    for (const ScheduledNotification& entry : m_entries) {
        picojson::object item;
        item.emplace("index", picojson::value(static_cast<double>(entry.index)));
        item.emplace("scenario", picojson::value(entry.scenario));
        item.emplace("text", picojson::value(entry.text));
        item.emplace("due", picojson::value(static_cast<double>(entry.due)));
        list.emplace_back(std::move(item));
    }
    atomicReplaceFile(m_path, picojson::value(std::move(list)).serialize());
}

void NotificationSchedule::schedule(int index, std::string_view text, std::string_view scenario, int delay, int32_t now)
{
    // Summed in 64 bits, then capped: now 2147483000 plus delay 1000 gives 2147484000, stored as
    // 2147483647 instead of wrapping negative.
    int64_t due = static_cast<int64_t>(now) + std::max(delay, 0);
    std::erase_if(m_entries, [&](const ScheduledNotification& e) { return e.index == index; });
    m_entries.push_back({ index, std::string(scenario), std::string(text),
        static_cast<int32_t>(std::min<int64_t>(due, std::numeric_limits<int32_t>::max())) });
    save();
}

void NotificationSchedule::cancel(int index)
{
    // Cancelling an unknown index erases nothing and leaves the file untouched.
    if (std::erase_if(m_entries, [&](const ScheduledNotification& e) { return e.index == index; }))
        save();
}

void NotificationSchedule::cancelAll()
{
    m_entries.clear();
    save();
}

std::vector<ScheduledNotification> NotificationSchedule::takeDue(int32_t now)
{
    std::vector<ScheduledNotification> due;
    std::erase_if(m_entries, [&](ScheduledNotification& e) {
        if (e.due > now)
            return false;
        due.push_back(std::move(e));
        return true;
    });
    // Polling with nothing due costs no disk write.
    if (due.empty())
        return due;
    // Stable, so entries due in the same second keep their scheduling order.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.due < b.due; });
    save();
    return due;
}

} // namespace qh
