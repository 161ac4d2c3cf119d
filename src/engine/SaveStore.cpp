#include "engine/SaveStore.h"

#include "BuildConfig.h"
#include "platform/core/Log.h"
#include "platform/storage/AtomicFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

namespace {

static_assert(sizeof(build::kScrambleKey) - 1 == 28, "the scrambling key has 28 characters");
constexpr size_t kKeyLength = sizeof(build::kScrambleKey) - 1;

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

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Names a journal may list: plain save file names of this directory.
bool isSaveFileName(std::string_view name)
{
    if (name.empty() || name.front() == '.' || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return false;
    return endsWith(name, ".svd") || endsWith(name, ".svd.bak");
}

// Staged or temporary leftovers of save files ("x.svd.new", "x.svd.bak.tmp.12.3", ...).
bool isLeftover(std::string_view name)
{
    if (name.empty() || name.front() == '.')
        return false;
    if (endsWith(name, ".svd.new") || endsWith(name, ".svd.bak.new"))
        return true;
    if (name.starts_with(SaveStore::kJournalName) && name.find(".tmp.") != std::string_view::npos)
        return true;
    size_t svd = name.find(".svd");
    if (svd == std::string_view::npos)
        return false;
    std::string_view rest = name.substr(svd + 4);
    if (rest.starts_with(".bak"))
        rest.remove_prefix(4);
    if (rest.starts_with(".new"))
        rest.remove_prefix(4);
    return rest.starts_with(".tmp.");
}

} // namespace

SaveStore::SaveStore(std::string directory)
    : m_directory(std::move(directory))
{
    if (!m_directory.empty() && m_directory.back() != '/')
        m_directory += '/';
}

void SaveStore::scramble(std::string& bytes)
{
    // The key repeated to a block that the compiler can XOR a vector at a time.
    static const auto pattern = [] {
        std::array<char, kKeyLength * 32> block {};
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = build::kScrambleKey[i % kKeyLength];
        return block;
    }();
    char* data = bytes.data();
    size_t size = bytes.size();
    size_t done = 0;
    for (; done + pattern.size() <= size; done += pattern.size()) {
        for (size_t j = 0; j < pattern.size(); ++j)
            data[done + j] = static_cast<char>(data[done + j] ^ pattern[j]);
    }
    for (size_t j = 0; done + j < size; ++j)
        data[done + j] = static_cast<char>(data[done + j] ^ pattern[j]);
}

std::optional<std::string> SaveStore::readScrambled(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // No save comes near this; a larger file is damaged, not worth the memory.
    constexpr off_t kLargestSave = 256 << 20;
    if (info.st_size > kLargestSave) {
        ::close(fd);
        logLine("SaveStore: %s is too large to be a save file", path.c_str());
        return std::nullopt;
    }
    std::string bytes;
    // One byte more than the size, so that reaching the end needs no growth.
    bytes.resize(static_cast<size_t>(info.st_size) + 1);
    size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (bytes.size() > static_cast<size_t>(kLargestSave))
                break;
            bytes.resize(bytes.size() * 2);
        }
        ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    bytes.resize(done);
    if (bytes.empty())
        return std::nullopt;
    scramble(bytes);
    return bytes;
}

bool SaveStore::writeScrambled(const std::string& path, std::string_view plain)
{
    std::string bytes(plain);
    scramble(bytes);
    return atomicReplaceFile(path, bytes);
}

std::optional<SaveStore::Signature> SaveStore::signatureOf(const std::string& path) const
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    Signature signature;
    signature.device = static_cast<uint64_t>(info.st_dev);
    signature.inode = static_cast<uint64_t>(info.st_ino);
    signature.size = static_cast<int64_t>(info.st_size);
    signature.modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    return signature;
}

bool SaveStore::isUnchanged(const std::string& name, std::string_view plain) const
{
    auto found = m_written.find(name);
    if (found == m_written.end() || found->second.plain != plain)
        return false;
    // Someone else may have replaced or removed the file since we wrote it.
    auto now = signatureOf(pathOf(name));
    return now && *now == found->second.signature;
}

void SaveStore::begin()
{
    abort();
    if (!m_leftoversRemoved)
        discardInterruptedSave();
    m_inTransaction = true;
}

bool SaveStore::writeStaged(const std::string& name, std::string_view plain)
{
    std::string target = pathOf(name);
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        logLine("SaveStore: %s is not a regular file", name.c_str());
        return false;
    }
    std::string staged = target + kStagedSuffix;
    int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        logLine("SaveStore: cannot write %s: %s", name.c_str(), std::strerror(errno));
        return false;
    }
    std::string bytes(plain);
    scramble(bytes);
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int savedErrno = errno;
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        logLine("SaveStore: cannot write %s: %s", name.c_str(), std::strerror(savedErrno));
        ::unlink(staged.c_str());
    }
    return ok;
}

bool SaveStore::stage(const std::string& name, std::string plain)
{
    if (!m_inTransaction)
        begin();
    for (auto& staged : m_staged) {
        if (staged.name == name) {
            if (staged.written)
                ::unlink((pathOf(name) + kStagedSuffix).c_str());
            staged.plain.clear();
            staged.written = false;
            staged.name.clear();
        }
    }
    if (isUnchanged(name, plain)) {
        m_staged.push_back({ name, std::move(plain), false });
        return true;
    }
    if (!writeStaged(name, plain))
        return false;
    m_staged.push_back({ name, std::move(plain), true });
    return true;
}

bool SaveStore::stageBackups()
{
    size_t primaries = m_staged.size();
    for (size_t i = 0; i < primaries; ++i) {
        if (m_staged[i].name.empty() || endsWith(m_staged[i].name, kBackupSuffix))
            continue;
        std::string name = m_staged[i].name + kBackupSuffix;
        std::string plain = m_staged[i].plain;
        if (!stage(name, std::move(plain)))
            return false;
    }
    return true;
}

void SaveStore::syncDirectory() const
{
    int fd = ::open(m_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void SaveStore::removeStagedFiles()
{
    for (const auto& staged : m_staged) {
        if (staged.written && !staged.name.empty())
            ::unlink((pathOf(staged.name) + kStagedSuffix).c_str());
    }
}

void SaveStore::abort()
{
    removeStagedFiles();
    m_staged.clear();
    m_inTransaction = false;
}

bool SaveStore::commit()
{
    if (!m_inTransaction)
        return true;
    std::string journal;
    for (const auto& staged : m_staged) {
        if (staged.written) {
            journal += staged.name;
            journal += '\n';
        }
    }
    if (journal.empty()) {
        abort();
        return true;
    }
    // The staged files' data is on disk (fsync at staging); make their names durable, then the
    // journal: from that moment the new save wins.
    syncDirectory();
    std::string journalPath = pathOf(kJournalName);
    if (!atomicReplaceFile(journalPath, journal)) {
        logLine("SaveStore: cannot write the save journal; the previous save stays");
        abort();
        return false;
    }
    bool ok = true;
    for (const auto& staged : m_staged) {
        if (!staged.written)
            continue;
        std::string target = pathOf(staged.name);
        if (::rename((target + kStagedSuffix).c_str(), target.c_str()) != 0) {
            logLine("SaveStore: cannot replace %s: %s", staged.name.c_str(), std::strerror(errno));
            ok = false;
            continue;
        }
        if (auto signature = signatureOf(target))
            m_written[staged.name] = Written { staged.plain, *signature };
        else
            m_written.erase(staged.name);
    }
    syncDirectory();
    if (ok) {
        ::unlink(journalPath.c_str());
        syncDirectory();
    } else {
        // The journal stays: the next save or start completes the replacement.
        m_written.clear();
    }
    m_staged.clear();
    m_inTransaction = false;
    return ok;
}

bool SaveStore::completeInterruptedSave()
{
    std::string journalPath = pathOf(kJournalName);
    int fd = ::open(journalPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string journal;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && journal.size() < (1u << 20))
        journal.append(buffer, static_cast<size_t>(got));
    ::close(fd);

    size_t start = 0;
    while (start < journal.size()) {
        size_t end = journal.find('\n', start);
        if (end == std::string::npos)
            end = journal.size();
        std::string name = journal.substr(start, end - start);
        start = end + 1;
        if (!isSaveFileName(name)) {
            if (!name.empty())
                logLine("SaveStore: ignoring a journal line that names no save file");
            continue;
        }
        std::string target = pathOf(name);
        std::string staged = target + kStagedSuffix;
        if (::access(staged.c_str(), F_OK) == 0 && ::rename(staged.c_str(), target.c_str()) != 0)
            logLine("SaveStore: cannot complete the interrupted save of %s: %s", name.c_str(), std::strerror(errno));
    }
    syncDirectory();
    ::unlink(journalPath.c_str());
    syncDirectory();
    m_written.clear();
    logLine("SaveStore: completed an interrupted save");
    return true;
}

void SaveStore::discardInterruptedSave()
{
    abort();
    bool removed = ::unlink(pathOf(kJournalName).c_str()) == 0;
    if (DIR* dir = ::opendir(m_directory.c_str())) {
        std::vector<std::string> leftovers;
        while (dirent* entry = ::readdir(dir)) {
            if (isLeftover(entry->d_name))
                leftovers.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        for (const auto& name : leftovers)
            removed = ::unlink(pathOf(name).c_str()) == 0 || removed;
    }
    if (removed)
        syncDirectory();
    m_written.clear();
    m_leftoversRemoved = true;
}

void SaveStore::recover()
{
    abort();
    // Staged and temporary leftovers are never read, and a save overwrites them: they are
    // removed by the first save, not here, to keep the start quick.
    completeInterruptedSave();
    m_written.clear();
    m_leftoversRemoved = false;
}

void SaveStore::forgetWritten()
{
    m_written.clear();
}

bool SaveStore::removeFile(const std::string& name)
{
    m_written.erase(name);
    return ::unlink(pathOf(name).c_str()) == 0;
}

} // namespace qh
