/*
 * Formats one event into a single line and appends it to the log file, which is opened and closed
 * again on each write. Trouble opening the file is reported once through the engine's log and not
 * to the caller; one flag stops repeated reports, the other stops further attempts.
 */
#include "host/HostLog.h"

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/FileUtils.h"

#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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
    // The measuring pass uses up a va_list, so it gets a copy and args stays fresh for the second
    // pass. A formatting error (negative length) leaves the text empty, and the line then holds
    // just the stamp.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::vector<char> text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }

    if (m_notAFile)
        return;
    // Never blocking: a pipe or device in the log's place is not waited on, and not written.
    struct stat info {};
    const bool other = ::stat(m_path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
    int fd = other ? -1 : ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    // The kind is checked again on the open descriptor, as the path may have been replaced since
    // stat().
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // Saved before close() can change errno.
        int error = errno;
        if (fd >= 0)
            ::close(fd);
        // A failed open of a missing or regular file leaves this false, so the next call tries
        // again.
        m_notAFile = other || fd >= 0;
        if (!m_toldAboutFailure)
            logLine("HostLog: cannot append to %s (%s); platform events are not recorded", m_path.c_str(),
                m_notAFile ? ("it is " + std::string(fileKindName(info.st_mode))).c_str() : std::strerror(error));
        m_toldAboutFailure = true;
        return;
    }
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%d ", Clock::current().now());
    std::string lineText = stamp;
    lineText += text.data();
    lineText += '\n';
    writeAll(fd, lineText);
    ::close(fd);
}

} // namespace qh
