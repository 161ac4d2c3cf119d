#pragma once

#include "platform/core/RefPtr.h"

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace qh {

class Node;

// Opens web addresses in the desktop's browser: the opener program (xdg-open) runs with the
// address as its only argument, never through a shell. Only http and https addresses go out.
// The opener's own output goes nowhere (without a browser, xdg-open prints screenfuls); an
// opener that cannot start or exits with an error is reported to the failure handler once, on
// the main thread (a timer in the director's overlay watches the openers still running).
class UrlLauncher {
public:
    enum class Outcome { Started, Refused, Failed };
    using FailureHandler = std::function<void(const std::string& url)>;
    static constexpr float kWatchInterval = 0.25f;

    explicit UrlLauncher(std::string opener);
    void setFailureHandler(FailureHandler handler) { m_failed = std::move(handler); }
    ~UrlLauncher();
    UrlLauncher(const UrlLauncher&) = delete;
    UrlLauncher& operator=(const UrlLauncher&) = delete;

    // Refused (one log line) for any other scheme, white space or control characters.
    Outcome launch(std::string_view url);
    // Waits for every opener started so far to exit (tests; openers return quickly).
    void waitForChildren();
    // Reports the openers that have ended with an error; the watch timer calls it.
    void reapFinished();

    // "http://" or "https://" (any case) followed by a host, no white space, no control byte.
    static bool isAllowed(std::string_view url);

private:
    struct Child {
        pid_t pid;
        std::string url;
    };
    void finished(const Child& child, int status);
    void watch();

    std::string m_opener;
    std::vector<Child> m_children;
    FailureHandler m_failed;
    RefPtr<Node> m_watcher;
};

} // namespace qh
