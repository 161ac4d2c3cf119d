/*
 * Formats a message of any length, flattens it to one line and appends it with the clock's time.
 * The file is opened and closed for each line, so no handle is held between calls.
 */
#include "host/HostLog.h"

#include "platform/core/Clock.h"
#include "platform/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace qh {

HostLog::HostLog(std::string path)
    : m_path(std::move(path))
{
}

void HostLog::line(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up an argument list, so it works on a copy and leaves args for the real
    // formatting.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // One extra byte holds the terminator: a 4-character text needs 5. An empty or failed format
    // leaves just the terminator, so the line has only the time.
    std::vector<char> text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }

    FILE* file = std::fopen(m_path.c_str(), "a");
    if (!file) {
        if (!m_toldAboutFailure)
            logLine("HostLog: cannot append to %s; platform events are not recorded", m_path.c_str());
        // Never reset, so the failure is reported once, though later calls still try to open the
        // file.
        m_toldAboutFailure = true;
        return;
    }
    std::fprintf(file, "%d %s\n", Clock::current().now(), text.data());
    std::fclose(file);
}

} // namespace qh
