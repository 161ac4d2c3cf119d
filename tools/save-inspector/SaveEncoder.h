#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qh::saveinspector {

// Writes a decoded save document back into a save folder: each member's dictionary in the
// dictionary text format, scrambled with the build's key, each file replaced atomically. Notes
// (keys starting with "//") are dropped first, so a document decode wrote encodes to the very
// bytes it was decoded from. Nothing is written unless the whole document is usable.
class SaveEncoder {
public:
    struct Result {
        bool ok = false;
        std::string error;                // why nothing (or not everything) was written
        std::vector<std::string> written; // file names
        std::vector<std::string> notes;   // e.g. values the game would write as text
    };

    static Result encode(const std::string& document, const std::filesystem::path& saveDir);
};

} // namespace qh::saveinspector
