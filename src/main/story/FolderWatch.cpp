/*
 * Reports saved, deleted and moved files under a folder through a non-blocking inotify descriptor.
 * An inotify watch covers one folder only, so the constructor adds one for the root and for each
 * folder below it, and readChanges adds more as folders appear. The list of watch numbers and
 * paths built by add is what turns an event back into a file path.
 */
#include "FolderWatch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace qh::story {

namespace fs = std::filesystem;

namespace {

// A file counts as saved when its writer closes it or when it is moved into place. IN_CREATE is
// needed for new folders.
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE;

// An event without a name concerns the watched folder itself and is dropped here too. Testing for
// that first also protects name[0].
bool scratchFile(const std::string& name)
{
    auto endsWith = [&](std::string_view end) { return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0; };
    return name.empty() || name[0] == '.' || endsWith("~") || endsWith(".swp") || endsWith(".swx") || endsWith(".swo") || name == "4913"
        || name[0] == '#';
}

} // namespace

FolderWatch::FolderWatch(const fs::path& root)
    : m_root(root)
    , m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
{
    if (m_fd < 0)
        return;
    // The walk below does not yield the root itself.
    add(root);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec))
            add(it->path());
    }
}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FolderWatch::add(const fs::path& folder)
{
    int wd = ::inotify_add_watch(m_fd, folder.c_str(), kEvents | IN_ONLYDIR);
    if (wd < 0) {
        std::fprintf(stderr, "quietholm-story watch: cannot watch %s: %s\n", folder.c_str(), std::strerror(errno));
        return;
    }
    m_folders.emplace_back(wd, folder);
}

std::vector<FolderWatch::Change> FolderWatch::readChanges()
{
    std::vector<Change> changes;
    // The records are read in place, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Moves on before any of the skips below, which would otherwise loop on the same
            // record.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            std::string name = event->len ? event->name : "";
            auto folder = std::find_if(m_folders.begin(), m_folders.end(), [&](const auto& f) { return f.first == event->wd; });
            if (folder == m_folders.end() || scratchFile(name))
                continue;
            fs::path path = folder->second / name;
            if (event->mask & IN_ISDIR) {
                if (event->mask & (IN_CREATE | IN_MOVED_TO))
                    add(path);
                continue;
            }
            if (event->mask & IN_CREATE)
                continue; // its close or move follows
            // A rename from a.txt to b.txt gives two changes: a.txt gone, and b.txt present.
            changes.push_back({path.lexically_relative(m_root).generic_string(), (event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0});
        }
    }
    return changes;
}

} // namespace qh::story
