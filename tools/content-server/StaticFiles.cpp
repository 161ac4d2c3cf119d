/*
 * Turns a decoded URL path into the bytes and content type of one regular file below a root
 * folder. A request first passes a check of its text, then realpath resolves any links and the
 * result is compared with the root, and only after that is the file opened and checked again
 * through its descriptor. setRoot has to succeed before read is used, because the comparison
 * relies on a root that is already resolved.
 */
#include "StaticFiles.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh::contentserver {

namespace {

// Splits on "/" and refuses anything that could climb or hide: "..", ".", hidden names,
// backslashes and NUL bytes. Empty segments (doubled slashes) are skipped.
bool cleanSegments(std::string_view path, std::string& relative)
{
    if (path.empty() || path.front() != '/')
        return false;
    if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos)
        return false;
    size_t position = 1;
    // The bound is <= so that a path ending in "/" still works: position then equals the size and
    // substr gives an empty segment. "/a//b.png" becomes "a/b.png".
    while (position <= path.size()) {
        size_t next = path.find('/', position);
        if (next == std::string_view::npos)
            next = path.size();
        std::string_view segment = path.substr(position, next - position);
        if (!segment.empty()) {
            if (segment.front() == '.')
                return false;
            if (!relative.empty())
                relative += '/';
            relative.append(segment);
        }
        position = next + 1;
    }
    // A bare "/" leaves relative empty and fails here, which read reports as NotFound.
    return !relative.empty();
}

} // namespace

bool StaticFiles::setRoot(const std::string& root)
{
    char resolved[PATH_MAX];
    if (!::realpath(root.c_str(), resolved))
        return false;
    struct stat info {};
    if (::stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // Assigned only after both checks, so a failed call keeps the earlier root.
    m_root = resolved;
    return true;
}

StaticFiles::Result StaticFiles::read(std::string_view requestPath) const
{
    Result result;
    std::string relative;
    if (!cleanSegments(requestPath, relative)) {
        // Separates attempts to climb from plain misses: "/../x" is Refused, while a hidden name
        // such as "/.cache" is NotFound.
        bool climbs = requestPath.find("..") != std::string_view::npos || requestPath.find('\\') != std::string_view::npos
            || requestPath.find('\0') != std::string_view::npos;
        result.outcome = climbs ? Outcome::Refused : Outcome::NotFound;
        return result;
    }
    std::string candidate = m_root + "/" + relative;
    char resolved[PATH_MAX];
    if (!::realpath(candidate.c_str(), resolved))
        return result; // NotFound
    std::string real = resolved;
    // The "/" after the prefix matters: with root "/srv/www", the path "/srv/www2/a" has the same
    // first 8 characters but a "2" at index 8. The size test comes first so that this index
    // exists.
    if (real.size() <= m_root.size() || real.compare(0, m_root.size(), m_root) != 0 || real[m_root.size()] != '/') {
        result.outcome = Outcome::Refused; // a link that leads out of the folder
        return result;
    }
    // Only regular files are opened: opening a FIFO for reading waits for a writer, and a worker
    // would wait with it. O_NONBLOCK covers a file swapped for one in between; fstat checks again.
    struct stat named {};
    if (::stat(real.c_str(), &named) != 0)
        return result;
    if (!S_ISREG(named.st_mode)) {
        result.outcome = S_ISDIR(named.st_mode) ? Outcome::NotFound : Outcome::NotRegular;
        return result;
    }
    int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return result;
    struct stat info {};
    // A different inode or device means the name was pointed at another file between stat and
    // open; that is NotRegular even if the new file is a regular one.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_ino != named.st_ino || info.st_dev != named.st_dev) {
        ::close(fd);
        result.outcome = Outcome::NotRegular;
        return result;
    }
    result.bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // read may return fewer bytes than asked for, so it is repeated until the size from fstat is
    // reached. If the file shrank meanwhile, the buffer is trimmed to what arrived.
    while (done < result.bytes.size()) {
        ssize_t got = ::read(fd, result.bytes.data() + done, result.bytes.size() - done);
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    result.bytes.resize(done);
    // Uses the resolved path, so for a link the name of its target decides the type.
    result.contentType = contentTypeFor(real);
    result.outcome = Outcome::Found;
    return result;
}

std::string StaticFiles::contentTypeFor(std::string_view path)
{
    auto dot = path.rfind('.');
    std::string extension;
    // A dot followed by a later "/" belongs to a folder: "/a.b/readme" has no extension, while
    // "/a/photo.JPG" gives "jpg".
    if (dot != std::string_view::npos && path.find('/', dot) == std::string_view::npos) {
        for (char c : path.substr(dot + 1))
            extension += static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    }
    if (extension == "json")
        return "application/json";
    if (extension == "png")
        return "image/png";
    if (extension == "jpg" || extension == "jpeg")
        return "image/jpeg";
    if (extension == "gif")
        return "image/gif";
    if (extension == "webp")
        return "image/webp";
    if (extension == "txt")
        return "text/plain; charset=utf-8";
    if (extension == "html" || extension == "htm")
        return "text/html; charset=utf-8";
    return "application/octet-stream";
}

} // namespace qh::contentserver
