#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace qh::storycheck {

// Texts an editor holds but has not saved yet, by absolute path: while set, the checker reads
// them instead of the files on disk, so a writer sees the problems of what is on the screen.
using UnsavedTexts = std::map<std::filesystem::path, std::string>;

// Not owned; nullptr (the default) reads only the disk. Set it around one check at a time.
void setUnsavedTexts(const UnsavedTexts* texts);
const std::string* unsavedText(const std::filesystem::path& path);

} // namespace qh::storycheck
