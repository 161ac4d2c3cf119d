#pragma once

#include <cstddef>
#include <string>

namespace qh::story {

// Where the engine's log lines go while a tool runs: standard error, a file, or nowhere (they
// are counted, so the tool can say how many it kept quiet). Installed for the rest of the
// process, since an upload still in flight can log while the process ends.
class EngineLog {
public:
    enum class Target { Hidden, StandardError, File };

    // False, with the lines hidden, when the file cannot be opened for appending.
    static bool install(Target target, const std::string& path = {});
    // Hidden lines since the last call.
    static size_t takeHiddenCount();
};

} // namespace qh::story
