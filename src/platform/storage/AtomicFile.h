#pragma once

#include <string>
#include <string_view>

namespace qh {

// Writes every byte to fd, going on after short writes and interrupts; false (errno set) on an error.
bool writeAll(int fd, std::string_view bytes);

// Replaces path with bytes so that a crash at any instant leaves either the old file or the new
// one: writes a temporary file beside it, flushes it to disk, renames it over path and syncs the
// directory. Returns false (and logs one line) when any step fails; the old file is then intact.
bool atomicReplaceFile(const std::string& path, std::string_view bytes);
// The same with the file's mode forced (0600 for secrets); the temporary file has that mode from
// its creation, so the bytes are never readable more widely.
bool atomicReplaceFile(const std::string& path, std::string_view bytes, unsigned forcedMode);
// A pipe, device or socket at path is replaced by the file; a directory makes it fail.

// Moves what stands at path (a file the game cannot use, a directory where a file should be) out
// of the way, to path + ".damaged" or, when that is taken, ".damaged.2" and on, so that nothing is
// lost and a new file can take its place. The new name (one log line), or "" when it could not be
// moved (errno set). log false leaves the line to the caller.
std::string setAside(const std::string& path, bool log = true);

} // namespace qh
