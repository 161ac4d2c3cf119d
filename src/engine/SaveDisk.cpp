/*
 * Carries out the file operations of a save as thin wrappers over the system calls, reporting
 * failure by -1 or false with the reason in errno. Each wrapper first asks allowed(), which
 * consults the installed Faults object and can make the operation fail before its system call. The
 * file opens share openFile(), which turns away anything but regular files. The descriptors they
 * return belong to the caller, who hands them to the write, resize and flush calls and finally to
 * close().
 */
#include "engine/SaveDisk.h"

#include "platform/storage/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

namespace {

// Borrowed, so the object must outlive its installation; while null, every operation is allowed.
SaveDisk::Faults* g_faults = nullptr;

// True when the operation may run; otherwise errno holds the injected error.
// A file the save writes, opened so that a pipe or device in its place is never waited on
// or written: -1 (errno EINVAL) for anything but a regular file.
int openFile(const std::string& path, int flags)
{
    // Checked before opening, since opening a device can already have an effect. A missing path
    // passes, so that O_CREAT can create the file.
    struct stat there {};
    if (::stat(path.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    // With O_NONBLOCK, opening a pipe for writing that has no reader fails at once instead of
    // waiting.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0)
        return -1;
    // Checked again on the descriptor, because the path may have come to name something else since
    // the stat().
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // Set after the close, which may itself change errno.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool allowed(SaveDisk::Operation operation, std::string_view path)
{
    if (!g_faults)
        return true;
    int error = g_faults->before(operation, path);
    if (error == 0)
        return true;
    errno = error;
    return false;
}

} // namespace

void SaveDisk::install(Faults* faults)
{
    g_faults = faults;
}

int SaveDisk::openForWriting(const std::string& path)
{
    if (!allowed(Operation::Open, path))
        return -1;
    // An existing file loses its content at the open, before anything is written.
    return openFile(path, O_WRONLY | O_CREAT | O_TRUNC);
}

int SaveDisk::openForUpdate(const std::string& path)
{
    if (!allowed(Operation::Open, path))
        return -1;
    return openFile(path, O_WRONLY | O_CREAT);
}

int SaveDisk::openExisting(const std::string& path)
{
    if (!allowed(Operation::Open, path))
        return -1;
    return openFile(path, O_WRONLY);
}

int SaveDisk::openDirectory(const std::string& path)
{
    if (!allowed(Operation::Open, path))
        return -1;
    // Bypasses openFile(), which would refuse a directory; O_DIRECTORY makes any other kind of
    // file fail.
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool SaveDisk::writeAll(int fd, std::string_view path, std::string_view bytes)
{
    if (!allowed(Operation::Write, path)) {
        // Kept aside because the half write may overwrite errno: of 7 bytes, 3 are written and the
        // injected error is then restored.
        int error = errno;
        qh::writeAll(fd, bytes.substr(0, bytes.size() / 2));
        errno = error;
        return false;
    }
    return qh::writeAll(fd, bytes);
}

bool SaveDisk::writeAt(int fd, std::string_view path, uint64_t offset, std::string_view bytes)
{
    const bool fail = !allowed(Operation::Write, path);
    int error = errno;
    size_t length = fail ? bytes.size() / 2 : bytes.size();
    size_t done = 0;
    // pwrite() may write less than asked. For 10 bytes at offset 100, a first write of 4 is
    // followed by one of 6 at 104.
    while (done < length) {
        ssize_t wrote = ::pwrite(fd, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
        if (wrote < 0) {
            // Interrupted by a signal before writing anything, so the same range is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    if (fail)
        errno = error;
    return !fail;
}

bool SaveDisk::resize(int fd, std::string_view path, uint64_t size)
{
    if (!allowed(Operation::Resize, path))
        return false;
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

bool SaveDisk::reserve(int fd, std::string_view path, uint64_t size)
{
    // Announced as Resize, so a Faults object cannot tell it from resize().
    if (!allowed(Operation::Resize, path))
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    // Nothing to reserve; fallocate() would also reject a length of zero or less.
    if (static_cast<uint64_t>(info.st_size) >= size)
        return true;
    // Reserves from the present end on: for a file of 1000 bytes and a size of 5000, the 4000
    // bytes from offset 1000.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, info.st_size, static_cast<off_t>(size) - info.st_size) == 0)
        return true;
    // Where reserving is unsupported, true means no space was set aside, so a later write can
    // still run out. Other errors, such as a full disk, give false.
    return errno == EOPNOTSUPP || errno == ENOSYS;
}

bool SaveDisk::flush(int fd, std::string_view path)
{
    if (!allowed(Operation::Flush, path))
        return false;
    // Leaves out metadata such as timestamps, but includes a changed file size, which is needed to
    // read the data back.
    return ::fdatasync(fd) == 0;
}

bool SaveDisk::flushDirectory(int fd, std::string_view path)
{
    if (!allowed(Operation::Flush, path))
        return false;
    return ::fsync(fd) == 0;
}

bool SaveDisk::flushDirectoryAt(const std::string& path)
{
    int fd = openDirectory(path);
    if (fd < 0)
        return false;
    bool ok = flushDirectory(fd, path);
    // close() stands first so that it runs even when the flush failed; the other way round the
    // descriptor would leak.
    return close(fd, path) && ok;
}

bool SaveDisk::close(int fd, std::string_view path)
{
    if (!allowed(Operation::Close, path)) {
        // The descriptor is closed even on an injected failure, so a caller must not close it
        // again after false.
        int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    return ::close(fd) == 0;
}

bool SaveDisk::rename(const std::string& from, const std::string& to)
{
    // The Faults object is told the new name, not the old one.
    if (!allowed(Operation::Rename, to))
        return false;
    // Replaces an existing file at the target in one step; both names must be on the same file
    // system.
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool SaveDisk::remove(const std::string& path)
{
    if (!allowed(Operation::Remove, path))
        return false;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

} // namespace qh
