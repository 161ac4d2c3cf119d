#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qh::story {

// "quietholm-story watch": checks, explores and replays a script again on every save in a story
// folder, so the writer sees what an edit did without running three tools by hand.
int runWatch(const std::vector<std::string>& args);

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
