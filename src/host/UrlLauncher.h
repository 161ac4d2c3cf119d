#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace qh {

// Opens web addresses in the desktop's browser: the opener program (xdg-open) runs with the
// address as its only argument, never through a shell. Only http and https addresses go out.
class UrlLauncher {
public:
    enum class Outcome { Started, Refused, Failed };

    explicit UrlLauncher(std::string opener);
    ~UrlLauncher();
    UrlLauncher(const UrlLauncher&) = delete;
    UrlLauncher& operator=(const UrlLauncher&) = delete;

    // Refused (one log line) for any other scheme, white space or control characters.
    Outcome launch(std::string_view url);
    // Waits for every opener started so far to exit (tests; openers return quickly).
    void waitForChildren();

    // "http://" or "https://" (any case) followed by a host, no white space, no control byte.
    static bool isAllowed(std::string_view url);

private:
    void reapFinished();

    std::string m_opener;
    std::vector<pid_t> m_children;
};

} // namespace qh
