#include "engine/SaveDisk.h"

#include "platform/storage/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qh {

namespace {

SaveDisk::Faults* g_faults = nullptr;

// True when the operation may run; otherwise errno holds the injected error.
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
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

int SaveDisk::openDirectory(const std::string& path)
{
    if (!allowed(Operation::Open, path))
        return -1;
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool SaveDisk::writeAll(int fd, std::string_view path, std::string_view bytes)
{
    if (!allowed(Operation::Write, path)) {
        int error = errno;
        qh::writeAll(fd, bytes.substr(0, bytes.size() / 2));
        errno = error;
        return false;
    }
    return qh::writeAll(fd, bytes);
}

bool SaveDisk::flush(int fd, std::string_view path)
{
    if (!allowed(Operation::Flush, path))
        return false;
    return ::fdatasync(fd) == 0;
}

bool SaveDisk::flushDirectory(int fd, std::string_view path)
{
    if (!allowed(Operation::Flush, path))
        return false;
    return ::fsync(fd) == 0;
}

bool SaveDisk::close(int fd, std::string_view path)
{
    if (!allowed(Operation::Close, path)) {
        int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    return ::close(fd) == 0;
}

bool SaveDisk::rename(const std::string& from, const std::string& to)
{
    if (!allowed(Operation::Rename, to))
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool SaveDisk::remove(const std::string& path)
{
    if (!allowed(Operation::Remove, path))
        return false;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

} // namespace qh
