#pragma once

#include <string>

namespace qh {

// What the desktop platform layer would have sent to its services (page views, events, adverts,
// shares), one line each, appended to a file of its own so the engine's log stays readable.
// Never holds a token or a secret. A pipe or device at the path is never opened (one log line).
class HostLog {
public:
    static constexpr const char* kFileName = "host.log";

    explicit HostLog(std::string path);
    // One line: the clock's now, a space, the formatted text (line feeds written as spaces).
    void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    bool m_toldAboutFailure = false;
    // A pipe, device or directory stands at the path: never opened again.
    bool m_notAFile = false;
};

} // namespace qh
