#pragma once

#include <string>
#include <string_view>

namespace qh {

// Replaces path with bytes so that a crash at any instant leaves either the old file or the new
// one: writes a temporary file beside it, flushes it to disk, renames it over path and syncs the
// directory. Returns false (and logs one line) when any step fails; the old file is then intact.
bool atomicReplaceFile(const std::string& path, std::string_view bytes);

} // namespace qh
