#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

// The bytes of the regular file at path, read whole straight into the result. nullopt (after one
// log line for a read error or a file over maxBytes) when it cannot be opened or read, or is not
// a regular file; a pipe or device is never opened. errno is left set when it cannot be opened
// (ENOENT: there is none), with one log line only for a read error or a file over maxBytes.
std::optional<std::string> readWholeFile(const std::string& path, size_t maxBytes = SIZE_MAX);

// What a stat mode says the entry is, for log lines: "a directory", "a named pipe", ...
const char* fileKindName(unsigned mode);
// Why the file at path could not be read, for a log line: "it is a directory", "it is a named
// pipe", or the text of error ("Permission denied").
std::string fileProblem(const std::string& path, int error);

// The engine's file access: one writable directory and an ordered resource search path.
class FileUtils {
public:
    static FileUtils& instance();

    // The writable directory, always ending with "/" (callers append file names directly).
    // Default $XDG_DATA_HOME/quietholm/ (or ~/.local/share/quietholm/); created on first use.
    const std::string& getWritablePath();
    // Overrides the writable directory (command-line flag, tests); created if missing.
    void setWritablePath(std::string path);

    // Ordered folders searched for resources; relative entries are relative to the resource root.
    void setSearchPaths(std::vector<std::string> paths);
    const std::vector<std::string>& searchPaths() const { return m_searchPaths; }
    // One resource root; the same as layers of one.
    void setResourceRoot(std::string root);
    // Resource roots laid over each other, the first winning: every relative search folder is tried
    // under the first root, then all of them under the next (a story over the game's own content).
    void setResourceLayers(std::vector<std::string> roots);
    const std::vector<std::string>& resourceLayers() const { return m_layers; }
    // The first (topmost) root, "" when none is set.
    const std::string& resourceRoot() const;
    // Index of the layer whose folder holds the resolved path, nullopt for none (absolute folders).
    std::optional<size_t> layerOfPath(std::string_view fullPath) const;

    // Full path of a resource: an absolute name as it is, else the first search folder holding it;
    // the name itself when nothing holds it (the engine's convention).
    std::string fullPathForFilename(std::string_view filename) const;
    bool isFileExist(std::string_view path) const;
    // Whole-file reads; nullopt when the file cannot be read.
    std::optional<std::vector<uint8_t>> getDataFromFile(std::string_view path) const;
    std::optional<std::string> getStringFromFile(std::string_view path) const;

private:
    FileUtils() = default;
    std::string m_writablePath;
    std::vector<std::string> m_layers;
    std::vector<std::string> m_searchPaths;
};

} // namespace qh
