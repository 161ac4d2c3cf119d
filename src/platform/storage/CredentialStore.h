#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace qh {

// Secrets (access tokens) encrypted at rest in a 0600 file of the writable directory; never
// written to the settings store or the log. The key is random per installation and lives in its
// own 0600 file beside the data ("credentials.key", "credentials.dat").
class CredentialStore {
public:
    static CredentialStore& instance();

    // Empty when absent or unreadable.
    std::string get(std::string_view key);
    bool set(std::string_view key, std::string_view secret);
    bool remove(std::string_view key);

    // Points the store at a directory (default: the writable directory) and reloads.
    void setDirectory(std::string directory);

private:
    CredentialStore() = default;
    void ensureLoaded();
    void load();
    bool persist();
    std::string directory() const;
    void setAside(const std::string& path, const char* reason);

    std::mutex m_mutex;
    bool m_loaded = false;
    std::string m_directory;
    std::map<std::string, std::string, std::less<>> m_values;
};

} // namespace qh
