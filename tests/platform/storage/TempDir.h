#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qh::test {

// A fresh directory under /tmp, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/qh-storage-XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string m_path;
};

// What a player's folder may hold in place of a file: another user's file that only its owner
// may read (root's, or one's own without permissions), a directory, a named pipe, a link to a
// device. Runs as the test's user (see support/AsPlayer.h).
enum class Unusable { OthersUnreadable, Directory, Pipe, DeviceLink };

inline const char* nameOf(Unusable kind)
{
    switch (kind) {
    case Unusable::OthersUnreadable:
        return "another user's";
    case Unusable::Directory:
        return "a directory";
    case Unusable::Pipe:
        return "a named pipe";
    case Unusable::DeviceLink:
        return "a link to a device";
    }
    return "";
}

inline void makeUnusable(const std::string& path, Unusable kind)
{
    std::filesystem::remove(path);
    switch (kind) {
    case Unusable::OthersUnreadable:
        std::ofstream(path) << "{\"UUID\": \"another run's\"}";
        if (::geteuid() == 0)
            (void)!::chown(path.c_str(), 0, 0);
        ::chmod(path.c_str(), ::geteuid() == 0 ? 0600 : 0);
        break;
    case Unusable::Directory:
        std::filesystem::create_directories(path + "/inside");
        break;
    case Unusable::Pipe:
        ::mkfifo(path.c_str(), 0666);
        ::chmod(path.c_str(), 0666); // one the player may open
        break;
    case Unusable::DeviceLink:
        std::filesystem::create_symlink("/dev/null", path);
        break;
    }
}

} // namespace qh::test
