#pragma once

#include "platform/core/Dictionary.h"
#include "platform/core/RefPtr.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qh::saveinspector {

// One save file as the game reads it: unscrambled with the build's key and parsed by the
// dictionary text format.
struct SaveFile {
    std::string name;  // "profile.svd", "june.svd", "june.svd.bak"
    std::string plain; // the unscrambled text
    RefPtr<Dictionary> data;
    // The dictionary writes back to exactly these bytes (true for every file the game wrote).
    bool canonical = false;
};

enum class Backups { Skip, Include };

class SaveFolder {
public:
    static constexpr const char* kProfile = "profile.svd";
    static constexpr const char* kSuffix = ".svd";

    // The save files of a folder: the profile first, then the character files by name; with
    // Include, each file's backup after it.
    static std::vector<std::string> list(const std::filesystem::path& dir, Backups backups);
    // False, with why, when the file cannot be read or is not a save dictionary.
    static bool read(const std::filesystem::path& dir, const std::string& name, SaveFile& out, std::string& why);
    // A name encode may write: a plain file name ending in .svd or .svd.bak, nothing that
    // leaves the folder.
    static bool isSaveName(const std::string& name);
    // An interrupted save left staged files that the game completes at its next start.
    static bool hasInterruptedSave(const std::filesystem::path& dir);
    // The character id of a character file name ("june.svd" gives "june"); "" for the profile.
    static std::string characterOf(const std::string& name);
};

// The save files as the game loads them. A save cut short leaves a journal (save.journal) or
// staged files that the game completes at its start, before it reads a file; then this is a
// copy of the folder's save files completed the same way, and the folder itself stays as it is.
class LoadedSave {
public:
    explicit LoadedSave(const std::filesystem::path& dir);
    ~LoadedSave();
    LoadedSave(const LoadedSave&) = delete;
    LoadedSave& operator=(const LoadedSave&) = delete;

    // Where to read the save from: the folder, or the completed copy.
    const std::filesystem::path& dir() const { return m_copy.empty() ? m_dir : m_copy; }
    // A journal or staged files were there and were applied to the copy.
    bool completed() const { return !m_copy.empty(); }
    // Why the copy could not be made or completed ("" when it could): the folder is read as it is.
    const std::string& problem() const { return m_problem; }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_copy;
    std::string m_problem;
};

} // namespace qh::saveinspector
