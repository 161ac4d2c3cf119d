/*
 * Finds and reads the program's files. Resource names are resolved by combining the resource
 * layers with the search folders, and the resolved path goes to a whole-file reader that accepts
 * only regular files within a size limit. Writable files live in a separate directory, chosen from
 * the environment on first use unless one was set. Stored folders end with "/", which lets the
 * code build paths by plain concatenation and compare layers by prefix. The shared instance has no
 * lock of its own.
 */
#include "platform/storage/FileUtils.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

namespace {

std::string withTrailingSlash(std::string path)
{
    // Unlike a plain append, this turns an empty path into "/", so callers deal with empty input
    // beforehand.
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path;
}

// mkdir -p; existing folders are fine.
bool makeDirectories(const std::string& path)
{
    std::string partial;
    size_t position = 0;
    while (position <= path.size()) {
        size_t next = path.find('/', position);
        if (next == std::string::npos)
            next = path.size();
        partial = path.substr(0, next);
        // For "/a/b/" this tries "/a", "/a/b" and "/a/b/". The empty piece before the leading
        // slash is skipped, and the last attempt merely reports EEXIST.
        if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            logLine("FileUtils: cannot create %s: %s", partial.c_str(), std::strerror(errno));
            return false;
        }
        position = next + 1;
    }
    // mkdir also gives EEXIST when a plain file has the name, so the result is confirmed to be a
    // directory.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string defaultWritablePath()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored and HOME is tried next.
    if (dataHome && dataHome[0] == '/')
        return withTrailingSlash(dataHome) + "quietholm/";
    const char* home = std::getenv("HOME");
    if (home && home[0])
        return withTrailingSlash(home) + ".local/share/quietholm/";
    return "/tmp/quietholm/";
}

bool isRegularFile(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts, while a directory of the
    // right name does not end a search.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

const char* fileKindName(unsigned mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG:
        return "a file";
    case S_IFDIR:
        return "a directory";
    case S_IFIFO:
        return "a named pipe";
    case S_IFCHR:
    case S_IFBLK:
        return "a device";
    case S_IFSOCK:
        return "a socket";
    case S_IFLNK:
        return "a symbolic link";
    default:
        return "not a file";
    }
}

std::string fileProblem(const std::string& path, int error)
{
    struct stat info {};
    // The kind of entry explains more than the error code does. Callers must save errno right
    // after the failed read and pass it in, since later calls may change it.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return std::string("it is ") + fileKindName(info.st_mode);
    return std::strerror(error);
}

std::optional<std::string> readWholeFile(const std::string& path, size_t maxBytes)
{
    // A pipe or device is never opened: opening one may block or act on the device.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return std::nullopt;
    }
    // The entry may have been swapped since the stat above. O_NONBLOCK keeps the open from waiting
    // on a pipe, and O_NOCTTY keeps a terminal from becoming the controlling one.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    // Repeats the check on the opened descriptor, which can no longer change to another entry.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return std::nullopt;
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        ::close(fd);
        logLine("FileUtils: %s is too large to read (%lld bytes)", path.c_str(), static_cast<long long>(info.st_size));
        errno = EFBIG;
        return std::nullopt;
    }
    std::string bytes;
    // One byte more than the size, so that reaching the end needs no growth; a file that grows
    // meanwhile (or reports no size) is read on.
    bytes.resize(static_cast<size_t>(info.st_size) + 1);
    size_t done = 0;
    for (;;) {
        // A 10-byte file gets an 11-byte buffer: one read fills 10 bytes and the next returns 0.
        // Only a file that outgrows its reported size gets here, and the buffer then doubles.
        if (done == bytes.size()) {
            if (bytes.size() > maxBytes)
                break;
            bytes.resize(bytes.size() * 2);
        }
        ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            // A signal interrupted the read before any data arrived, so it is simply tried again.
            if (errno == EINTR)
                continue;
            logLine("FileUtils: read of %s failed: %s", path.c_str(), std::strerror(errno));
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    // Cuts off the unused tail of the buffer, at least the one spare byte of a file that kept its
    // size.
    bytes.resize(std::min(done, maxBytes));
    return bytes;
}

FileUtils& FileUtils::instance()
{
    static FileUtils fileUtils;
    return fileUtils;
}

const std::string& FileUtils::getWritablePath()
{
    // An empty path means "not chosen yet"; setWritablePath("") returns to this state, and the
    // next call works out the default again.
    if (m_writablePath.empty()) {
        m_writablePath = defaultWritablePath();
        makeDirectories(m_writablePath);
    }
    return m_writablePath;
}

void FileUtils::setWritablePath(std::string path)
{
    if (path.empty()) {
        m_writablePath.clear();
        return;
    }
    m_writablePath = withTrailingSlash(std::move(path));
    makeDirectories(m_writablePath);
}

void FileUtils::setSearchPaths(std::vector<std::string> paths)
{
    m_searchPaths.clear();
    // An empty entry stays empty and stands for the layer root itself; a slash here would make it
    // the absolute folder "/".
    for (auto& path : paths)
        m_searchPaths.push_back(path.empty() ? std::string() : withTrailingSlash(std::move(path)));
}

void FileUtils::setResourceRoot(std::string root)
{
    m_layers.clear();
    if (!root.empty())
        m_layers.push_back(withTrailingSlash(std::move(root)));
}

void FileUtils::setResourceLayers(std::vector<std::string> roots)
{
    m_layers.clear();
    for (auto& root : roots) {
        if (root.empty())
            continue;
        std::string layer = withTrailingSlash(std::move(root));
        // The first occurrence keeps its place, so a repeated root cannot change the priority.
        // Only the spelling is compared.
        if (std::find(m_layers.begin(), m_layers.end(), layer) == m_layers.end())
            m_layers.push_back(std::move(layer));
    }
}

const std::string& FileUtils::resourceRoot() const
{
    static const std::string none;
    return m_layers.empty() ? none : m_layers.front();
}

std::optional<size_t> FileUtils::layerOfPath(std::string_view fullPath) const
{
    for (size_t i = 0; i < m_layers.size(); ++i) {
        // The trailing slash keeps "/g/content/" from matching "/g/content2/x.png". Layers may be
        // nested: a path in "/g/content/lang/ja/" also starts with "/g/content/", so the inner
        // layer must be listed first to be reported.
        if (fullPath.substr(0, m_layers[i].size()) == m_layers[i])
            return i;
    }
    return std::nullopt;
}

std::string FileUtils::fullPathForFilename(std::string_view filename) const
{
    if (filename.empty())
        return {};
    std::string name(filename);
    if (name.front() == '/')
        return name;
    // With no layer at all, relative folders are relative to the working directory.
    const size_t passes = std::max<size_t>(m_layers.size(), 1);
    // With layers "/s/" and "/g/", search folders "img/" and "", and the name "a.png", the order
    // is /s/img/a.png, /s/a.png, /g/img/a.png, /g/a.png.
    for (size_t layer = 0; layer < passes; ++layer) {
        const std::string& root = m_layers.empty() ? resourceRoot() : m_layers[layer];
        for (const auto& folder : m_searchPaths) {
            bool absolute = !folder.empty() && folder.front() == '/';
            if (absolute && layer > 0)
                continue; // an absolute folder belongs to no layer: tried once, in its place
            std::string candidate = absolute ? folder + name : root + folder + name;
            if (isRegularFile(candidate))
                return candidate;
        }
    }
    // Last resort for names already relative to a layer root, needed when the search list has no
    // empty entry.
    for (const auto& root : m_layers) {
        if (isRegularFile(root + name))
            return root + name;
    }
    // The unresolved name is returned as it is, so a caller that opens it looks in the working
    // directory.
    return name;
}

bool FileUtils::isFileExist(std::string_view path) const
{
    if (path.empty())
        return false;
    std::string name(path);
    if (name.front() == '/')
        return isRegularFile(name);
    return isRegularFile(fullPathForFilename(name));
}

std::optional<std::vector<uint8_t>> FileUtils::getDataFromFile(std::string_view path) const
{
    auto text = getStringFromFile(path);
    if (!text)
        return std::nullopt;
    return std::vector<uint8_t>(text->begin(), text->end());
}

std::optional<std::string> FileUtils::getStringFromFile(std::string_view path) const
{
    if (path.empty())
        return std::nullopt;
    return readWholeFile(fullPathForFilename(path));
}

} // namespace qh
