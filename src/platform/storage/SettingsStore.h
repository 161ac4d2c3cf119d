#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace qh {

// The engine's key-value settings store: strings, ints and bools with defaults, kept in one
// file in the writable directory that flush() replaces atomically. Never holds secrets.
class SettingsStore {
public:
    static SettingsStore& instance();

    std::string getStringForKey(std::string_view key, std::string_view defaultValue = {});
    int getIntegerForKey(std::string_view key, int defaultValue = 0);
    bool getBoolForKey(std::string_view key, bool defaultValue = false);
    void setStringForKey(std::string_view key, std::string_view value);
    void setIntegerForKey(std::string_view key, int value);
    void setBoolForKey(std::string_view key, bool value);
    void removeKey(std::string_view key);
    // Writes the store to disk; false when the write failed.
    bool flush();

    // Points the store at a file (default: writable directory + "settings.json") and reloads.
    void setFilePath(std::string path);
    // Drops the in-memory values and reads the file again (tests, restarts).
    void reload();

private:
    SettingsStore() = default;
    void ensureLoaded();
    void load();
    std::mutex m_mutex;
    bool m_loaded = false;
    bool m_explicitPath = false;
    std::string m_path;
    std::map<std::string, std::string, std::less<>> m_values;
};

} // namespace qh
