#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qh {

// Every change a save makes to the disk: creating, writing, flushing and closing files, renaming
// and removing them. They go through one place so that a test can make any one of them fail, as a
// full disk or a failing device does, or stop the process just before it.
class SaveDisk {
public:
    enum class Operation { Open, Write, Flush, Close, Rename, Remove, Resize };

    // Told of each operation before it runs.
    class Faults {
    public:
        virtual ~Faults() = default;
        // 0 lets the operation run; an errno value makes it fail with that error instead.
        virtual int before(Operation operation, std::string_view path) = 0;
    };
    // Installs faults (not owned; nullptr removes them).
    static void install(Faults* faults);

    // Files are opened without blocking and only when regular: a pipe or device in a file's
    // place fails the open (EINVAL).
    // A file opened for writing, created or truncated; -1 on failure.
    static int openForWriting(const std::string& path);
    // A file opened for writing in place, created when missing; -1 on failure.
    static int openForUpdate(const std::string& path);
    // An existing file opened for writing in place; -1 on failure.
    static int openExisting(const std::string& path);
    // A directory opened for flushing its entries; -1 on failure.
    static int openDirectory(const std::string& path);
    // Writes every byte. An injected failure writes half of them first, as a disk that fills up
    // part way does.
    static bool writeAll(int fd, std::string_view path, std::string_view bytes);
    // Writes every byte at offset (the same half on an injected failure).
    static bool writeAt(int fd, std::string_view path, uint64_t offset, std::string_view bytes);
    // Cuts or extends the file to size.
    static bool resize(int fd, std::string_view path, uint64_t size);
    // Reserves the disk space for the file to reach size without changing its size, so that
    // writing up to there cannot run out of space; true also where the file system cannot.
    static bool reserve(int fd, std::string_view path, uint64_t size);
    // Flushes the data of a file to the device.
    static bool flush(int fd, std::string_view path);
    // Flushes the entries of a directory (names created, renamed or removed) to the device.
    static bool flushDirectory(int fd, std::string_view path);
    // Opens, flushes and closes the directory.
    static bool flushDirectoryAt(const std::string& path);
    // Closes the descriptor; false when the close reported an error (the descriptor is gone).
    static bool close(int fd, std::string_view path);
    static bool rename(const std::string& from, const std::string& to);
    // Removes a file; true when it is gone, also when it was not there.
    static bool remove(const std::string& path);
};

} // namespace qh
