/*
 * Holds settings as text in memory and converts them to numbers or flags when they are read. The
 * file is read on first access, and setters change memory only, so flush() must be called for
 * changes to last. Switching the file or reloading discards whatever was not flushed. The mutex is
 * taken by the public calls that touch the table, while the loading helpers expect it to be held
 * already.
 */
#include "platform/storage/SettingsStore.h"

#include "platform/core/Log.h"
#include "platform/json/OutsideJson.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/FileUtils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace qh {

namespace {

constexpr const char* kFileName = "settings.json";
// Settings are a few keys; a larger file is not ours.
constexpr size_t kLargestFile = 16u << 20;

std::optional<int> parseInt(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    // strtol reports overflow through errno but does not reset it on success, so an old error has
    // to be cleared first.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "42" gives 42, while "42px" stops at "p" and is refused.
    // The range test matters where long is wider than int, as for 3000000000.
    if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

SettingsStore& SettingsStore::instance()
{
    static SettingsStore store;
    return store;
}

void SettingsStore::ensureLoaded()
{
    if (!m_loaded)
        load();
}

void SettingsStore::load()
{
    // Set first, so that a missing or damaged file is not read again on every access.
    m_loaded = true;
    m_values.clear();
    // Worked out anew on each load, so a reload follows a changed writable directory unless a file
    // was set explicitly.
    if (!m_explicitPath)
        m_path = FileUtils::instance().getWritablePath() + kFileName;
    auto text = readWholeFile(m_path, kLargestFile);
    if (!text) {
        // Taken before lstat, which may overwrite errno.
        int error = errno;
        struct stat info {};
        // lstat also sees a symbolic link whose target is missing, so such a link is moved aside
        // rather than taken for a first start.
        if (::lstat(m_path.c_str(), &info) != 0)
            return; // first start: nothing stored yet
        // Another user's, a directory, a pipe: what it holds is out of reach, and it would stop
        // every flush (a directory) or be replaced unseen. Kept aside for the player.
        std::string problem = fileProblem(m_path, error);
        std::string aside = setAside(m_path, false);
        logLine("SettingsStore: cannot read %s (%s); starting with empty settings (%s)", m_path.c_str(), problem.c_str(),
            aside.empty() ? "it cannot be moved aside either" : ("kept as " + aside).c_str());
        return;
    }

    picojson::value root;
    std::string error = json::OutsideJson::parse(*text, root);
    // Valid JSON of another shape, such as a list, is treated like a parse error, because the loop
    // below needs an object.
    if (error.empty() && !root.is<picojson::object>())
        error = "not an object";
    if (!error.empty()) {
        // Keep the damaged file for inspection instead of overwriting it at the next flush.
        std::string aside = m_path + ".corrupt";
        bool moved = std::rename(m_path.c_str(), aside.c_str()) == 0;
        logLine("SettingsStore: %s is not a settings object (%s); starting empty (%s)", m_path.c_str(), error.c_str(),
            moved ? "kept as .corrupt" : "could not move it aside");
        return;
    }
    size_t skipped = 0;
    for (const auto& [key, value] : root.get<picojson::object>()) {
        if (value.is<std::string>())
            m_values[key] = value.get<std::string>();
        else if (value.is<double>() || value.is<bool>())
            m_values[key] = value.to_str(); // hand-edited files
        else
            ++skipped;
    }
    if (skipped)
        logLine("SettingsStore: ignored %zu values of %s that are not text", skipped, m_path.c_str());
}

std::string SettingsStore::getStringForKey(std::string_view key, std::string_view defaultValue)
{
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    auto found = m_values.find(key);
    // The default stands in only for a missing key; a stored empty text is returned as empty.
    return found != m_values.end() ? found->second : std::string(defaultValue);
}

int SettingsStore::getIntegerForKey(std::string_view key, int defaultValue)
{
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    auto found = m_values.find(key);
    if (found == m_values.end())
        return defaultValue;
    // Text that is not a whole int, such as "1.5", gives the default just as a missing key does.
    return parseInt(found->second).value_or(defaultValue);
}

bool SettingsStore::getBoolForKey(std::string_view key, bool defaultValue)
{
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    auto found = m_values.find(key);
    if (found == m_values.end())
        return defaultValue;
    if (found->second == "true" || found->second == "1")
        return true;
    if (found->second == "false" || found->second == "0")
        return false;
    // The comparison is exact, so "True" or "yes" falls through to the default.
    return defaultValue;
}

void SettingsStore::setStringForKey(std::string_view key, std::string_view value)
{
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    m_values.insert_or_assign(std::string(key), std::string(value));
}

void SettingsStore::setIntegerForKey(std::string_view key, int value)
{
    // Must not lock here: setStringForKey takes the mutex, and std::mutex cannot be locked twice
    // by one thread.
    setStringForKey(key, std::to_string(value));
}

void SettingsStore::setBoolForKey(std::string_view key, bool value)
{
    setStringForKey(key, value ? "true" : "false");
}

void SettingsStore::removeKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    auto found = m_values.find(key);
    if (found != m_values.end())
        m_values.erase(found);
}

bool SettingsStore::flush()
{
    std::lock_guard lock(m_mutex);
    // Loading first matters: a flush before any other access would otherwise replace the stored
    // file with an empty table.
    ensureLoaded();
    picojson::object object;
    // Every value is written as a JSON string, numbers and flags included.
    for (const auto& [key, value] : m_values)
        object.emplace(key, picojson::value(value));
    // One key per line keeps the file readable and diffable.
    std::string bytes = picojson::value(object).serialize(true);
    return atomicReplaceFile(m_path, bytes); // logs its own line on failure
}

void SettingsStore::setFilePath(std::string path)
{
    std::lock_guard lock(m_mutex);
    // An empty path goes back to the default file, because load() then fills in m_path itself.
    m_explicitPath = !path.empty();
    m_path = std::move(path);
    load();
}

void SettingsStore::reload()
{
    std::lock_guard lock(m_mutex);
    load();
}

} // namespace qh
