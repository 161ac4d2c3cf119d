#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qh::story {

// The files saved under a folder and its subfolders, as inotify reports them. Editors' scratch
// files (swap files, backups, hidden files) are left out.
class FolderWatch {
public:
    explicit FolderWatch(const std::filesystem::path& root);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    struct Change {
        std::string file; // root-relative
        bool gone = false; // deleted or moved away
    };
    // The changes waiting to be read; watches folders created meanwhile.
    std::vector<Change> readChanges();

private:
    void add(const std::filesystem::path& folder);

    std::filesystem::path m_root;
    int m_fd = -1;
    std::vector<std::pair<int, std::filesystem::path>> m_folders;
};

} // namespace qh::story
