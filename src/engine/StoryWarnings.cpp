/*
 * Formats a warning, cut to 1023 characters, and logs it only if that exact text is not yet in
 * m_logged.
 */
#include "engine/StoryWarnings.h"

#include "platform/core/Log.h"

#include <cstdarg>
#include <cstdio>

namespace qh {

void StoryWarnings::warnOnce(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (m_logged.insert(buffer).second)
        logLine("%s", buffer);
}

} // namespace qh
