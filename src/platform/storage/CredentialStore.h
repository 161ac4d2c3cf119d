#pragma once

#include <string>
#include <string_view>

namespace qh {

// Secrets (access tokens) encrypted at rest in a 0600 file of the writable directory; never
// written to the settings store or the log.
class CredentialStore {
public:
    static CredentialStore& instance();

    // Empty when absent or unreadable.
    std::string get(std::string_view key);
    bool set(std::string_view key, std::string_view secret);
    bool remove(std::string_view key);

    // Points the store at a directory (default: the writable directory) and reloads.
    void setDirectory(std::string directory);
};

} // namespace qh
