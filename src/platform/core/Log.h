#pragma once

#include <functional>
#include <string_view>

namespace qh {

// The engine's log: single formatted lines, no levels, no file. Lines go to stderr unless a
// sink is installed (tests capture lines this way).
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

using LogSink = std::function<void(std::string_view line)>;
// Installs a sink for every later line; an empty sink restores stderr. Returns the previous sink.
LogSink setLogSink(LogSink sink);

} // namespace qh
