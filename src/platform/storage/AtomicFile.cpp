/*
 * Replaces files as a whole and moves unusable ones out of the way. Both atomicReplaceFile forms
 * only choose a mode and hand over to replaceWithMode, which fills a temporary file with writeAll
 * and renames it over the target. The order matters: the contents are synced before the rename, so
 * the final name does not come to stand for data that is not yet on disk.
 */
#include "platform/storage/AtomicFile.h"

#include "platform/core/Log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

bool writeAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

namespace {

// The directory to sync after the rename: "save/a.dat" gives "save", "a.dat" gives "." and
// "/a.dat" gives "/".
std::string directoryOf(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool replaceWithMode(const std::string& path, std::string_view bytes, mode_t mode)
{
    if (path.empty() || path.back() == '/') {
        logLine("AtomicFile: refusing to write an empty file name");
        return false;
    }

    // The process id keeps processes apart and the counter keeps calls within one apart, also
    // across threads. A leftover file with the same name gives EEXIST, and the next number is
    // tried.
    static std::atomic<unsigned> counter { 0 };
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".tmp.%d.%u", static_cast<int>(::getpid()), counter.fetch_add(1));
        temp = path + suffix;
        // The temporary name lies in the target's directory because rename cannot cross file
        // systems. O_EXCL makes sure that no existing file is opened.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        logLine("AtomicFile: cannot create a temporary file for %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    const char* failedStep = nullptr;
    int savedErrno = 0;
    // open() applies the umask; set the intended mode explicitly.
    if (::fchmod(fd, mode) != 0)
        failedStep = "chmod";
    else if (!writeAll(fd, bytes))
        failedStep = "write";
    else if (::fsync(fd) != 0)
        failedStep = "fsync";
    // errno is kept now, since close, unlink and logging may change it before the message is
    // built.
    if (failedStep)
        savedErrno = errno;
    if (::close(fd) != 0 && !failedStep) {
        failedStep = "close";
        savedErrno = errno;
    }
    if (!failedStep && ::rename(temp.c_str(), path.c_str()) != 0) {
        failedStep = "rename";
        savedErrno = errno;
    }
    if (failedStep) {
        ::unlink(temp.c_str());
        logLine("AtomicFile: %s of %s failed: %s", failedStep, path.c_str(), std::strerror(savedErrno));
        return false;
    }
    // The rename is durable only once the directory entry is on disk.
    int dirFd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file already stands at path, so a directory that cannot be opened does not change
    // the result.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace

std::string setAside(const std::string& path, bool log)
{
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string aside = path + ".damaged";
        if (attempt > 1)
            aside += "." + std::to_string(attempt);
        // Never over an earlier one.
        int moved = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) {
            // A file system without the flag.
            struct stat taken {};
            // lstat does not follow links, so a dangling link also counts as a taken name. Setting
            // EEXIST sends the loop on to the next number, just as the flag would have done.
            if (::lstat(aside.c_str(), &taken) == 0)
                errno = EEXIST;
            else
                moved = ::rename(path.c_str(), aside.c_str());
        }
        if (moved == 0) {
            if (log)
                logLine("AtomicFile: %s cannot be used; moved aside to %s", path.c_str(), aside.c_str());
            return aside;
        }
        if (errno != EEXIST)
            break;
    }
    // Logging may change errno, which the caller is to read along with the empty result.
    int error = errno;
    if (log)
        logLine("AtomicFile: %s cannot be used and cannot be moved aside: %s", path.c_str(), std::strerror(error));
    errno = error;
    return {};
}

bool atomicReplaceFile(const std::string& path, std::string_view bytes)
{
    // Keep the mode of the file being replaced.
    mode_t mode = 0644;
    struct stat old {};
    // The mask removes the file type and keeps the permission bits: 0100600 becomes 0600. Without
    // a regular file at path the mode stays 0644.
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;
    return replaceWithMode(path, bytes, mode);
}

bool atomicReplaceFile(const std::string& path, std::string_view bytes, unsigned forcedMode)
{
    return replaceWithMode(path, bytes, static_cast<mode_t>(forcedMode & 07777));
}

} // namespace qh
