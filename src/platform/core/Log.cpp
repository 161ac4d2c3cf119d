/*
 * Formats the line before taking the mutex, then passes it to the installed sink or writes it to
 * stderr with a newline. Sink replacement uses the same mutex, so a sink is not swapped out during
 * a call. A sink must not log or install another sink itself, because the mutex is held and is not
 * recursive.
 */
#include "platform/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace qh {

namespace {
std::mutex& sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}
LogSink& currentSink()
{
    static LogSink sink;
    return sink;
}
} // namespace

void logLine(const char* format, ...)
{
    char stackBuffer[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(copy, args);
    int length = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, args);
    va_end(args);
    std::string line;
    if (length < 0) {
        line = format;
    } else if (static_cast<size_t>(length) < sizeof stackBuffer) {
        line.assign(stackBuffer, static_cast<size_t>(length));
    } else {
        // A 600-character line needs 601 bytes for the terminator, which the final resize drops
        // again.
        line.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(line.data(), line.size(), format, copy);
        line.resize(static_cast<size_t>(length));
    }
    va_end(copy);

    std::lock_guard lock(sinkMutex());
    if (auto& sink = currentSink()) {
        sink(line);
        return;
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

LogSink setLogSink(LogSink sink)
{
    std::lock_guard lock(sinkMutex());
    auto previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

} // namespace qh
