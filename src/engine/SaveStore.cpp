#include "engine/SaveStore.h"

#include "engine/SaveDisk.h"

#include "BuildConfig.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/FileUtils.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

namespace {

static_assert(sizeof(build::kScrambleKey) - 1 == 28, "the scrambling key has 28 characters");
constexpr size_t kKeyLength = sizeof(build::kScrambleKey) - 1;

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

// Staged or temporary leftovers of save files ("x.svd.new<number>", "x.svd.bak.tmp.12.3", ...).
bool isLeftover(std::string_view name)
{
    if (name.empty() || name.front() == '.')
        return false;
    if (name.starts_with(SaveStore::kJournalName) && name.find(".tmp.") != std::string_view::npos)
        return true;
    size_t svd = name.find(".svd");
    if (svd == std::string_view::npos)
        return false;
    std::string_view rest = name.substr(svd + 4);
    if (rest.starts_with(".bak"))
        rest.remove_prefix(4);
    return rest.starts_with(SaveStore::kStagedSuffix) || rest.starts_with(".tmp.");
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
    // No save comes near this; a larger file is damaged, not worth the memory.
    constexpr size_t kLargestSave = 256 << 20;
    auto bytes = readWholeFile(path, kLargestSave);
    if (!bytes || bytes->empty())
        return std::nullopt;
    scramble(*bytes);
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
    if (found == m_written.end() || !found->second.plain || *found->second.plain != plain)
        return false;
    // Someone else may have replaced or removed the file since we wrote it.
    auto now = signatureOf(pathOf(name));
    return now && *now == found->second.signature;
}

std::string SaveStore::stagedName(std::string_view name, uint64_t generation)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%s%016llx", kStagedSuffix, static_cast<unsigned long long>(generation));
    return std::string(name) + suffix;
}

std::string SaveStore::journalText(uint64_t generation, const std::vector<std::string>& names)
{
    char first[64];
    std::snprintf(first, sizeof first, "%s %016llx\n", kJournalHeader, static_cast<unsigned long long>(generation));
    std::string text = first;
    for (const auto& name : names)
        text += name + "\n";
    return text + kJournalEnd + "\n";
}

void SaveStore::begin()
{
    abort();
    if (!m_leftoversRemoved)
        discardInterruptedSave();
    // Each save's staged files carry its own number: a journal of an earlier save can only
    // ever name files of that save.
    m_generation = ((static_cast<uint64_t>(Random::current().next()) << 32) | Random::current().next()) + ++m_saves;
    m_inTransaction = true;
}

bool SaveStore::writeStaged(const std::string& name, std::string_view scrambled)
{
    std::string target = pathOf(name);
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        logLine("SaveStore: %s is not a regular file", name.c_str());
        return false;
    }
    std::string staged = stagedPath(name);
    int fd = SaveDisk::openForWriting(staged);
    if (fd < 0) {
        logLine("SaveStore: cannot write %s: %s", name.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = SaveDisk::writeAll(fd, staged, scrambled) && SaveDisk::flush(fd, staged);
    int savedErrno = errno;
    if (!SaveDisk::close(fd, staged) && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        logLine("SaveStore: cannot write %s: %s", name.c_str(), std::strerror(savedErrno));
        SaveDisk::remove(staged);
    }
    return ok;
}

void SaveStore::dropStaged(const std::string& name)
{
    for (auto& staged : m_staged) {
        if (staged.name == name) {
            if (staged.written)
                SaveDisk::remove(stagedPath(name));
            staged = Staged {};
        }
    }
}

bool SaveStore::stage(const std::string& name, std::string plain)
{
    if (!m_inTransaction)
        begin();
    dropStaged(name);
    auto text = std::make_shared<const std::string>(std::move(plain));
    if (isUnchanged(name, *text)) {
        m_staged.push_back({ name, std::move(text), false });
        return true;
    }
    std::string bytes = *text;
    scramble(bytes);
    if (!writeStaged(name, bytes))
        return false;
    m_staged.push_back({ name, std::move(text), true });
    return true;
}

bool SaveStore::stageWithBackup(const std::string& name, std::string plain)
{
    if (!m_inTransaction)
        begin();
    const std::string backup = name + kBackupSuffix;
    dropStaged(name);
    dropStaged(backup);
    auto text = std::make_shared<const std::string>(std::move(plain));
    const bool primaryUnchanged = isUnchanged(name, *text);
    const bool backupUnchanged = isUnchanged(backup, *text);
    std::string bytes;
    if (!primaryUnchanged || !backupUnchanged) {
        bytes = *text;
        scramble(bytes);
    }
    if (!primaryUnchanged && !writeStaged(name, bytes))
        return false;
    m_staged.push_back({ name, text, !primaryUnchanged });
    if (!backupUnchanged && !writeStaged(backup, bytes))
        return false;
    m_staged.push_back({ backup, std::move(text), !backupUnchanged });
    return true;
}

bool SaveStore::stageBackups()
{
    size_t primaries = m_staged.size();
    for (size_t i = 0; i < primaries; ++i) {
        if (m_staged[i].name.empty() || endsWith(m_staged[i].name, kBackupSuffix))
            continue;
        std::string name = m_staged[i].name + kBackupSuffix;
        if (!stage(name, *m_staged[i].plain))
            return false;
    }
    return true;
}

bool SaveStore::writeJournal(const std::string& path, std::string_view text) const
{
    // Rewritten in place: a journal cut short lacks its end line and commits nothing.
    bool existed = ::access(path.c_str(), F_OK) == 0;
    int fd = SaveDisk::openForWriting(path);
    if (fd < 0)
        return false;
    bool ok = SaveDisk::writeAll(fd, path, text) && SaveDisk::flush(fd, path);
    if (!SaveDisk::close(fd, path))
        ok = false;
    return ok && (existed || syncDirectory());
}

bool SaveStore::syncDirectory() const
{
    int fd = SaveDisk::openDirectory(m_directory);
    if (fd < 0)
        return false;
    bool ok = SaveDisk::flushDirectory(fd, m_directory);
    return SaveDisk::close(fd, m_directory) && ok;
}

void SaveStore::removeStagedFiles()
{
    for (const auto& staged : m_staged) {
        if (staged.written && !staged.name.empty())
            SaveDisk::remove(stagedPath(staged.name));
    }
}

void SaveStore::abort()
{
    removeStagedFiles();
    m_staged.clear();
    m_inTransaction = false;
}

bool SaveStore::failCommit(std::string_view why)
{
    logLine("SaveStore: %.*s: %s; the previous save stays", static_cast<int>(why.size()), why.data(), std::strerror(errno));
    m_failedFile = kJournalName;
    // A journal that could not be flushed or closed may still stand whole on disk. It goes first,
    // and for good, before the staged files it names: a crash between the two would otherwise
    // complete part of this save over the previous one. When it cannot be removed the staged
    // files stay, and the next start completes this save or drops it, whole either way.
    if (SaveDisk::remove(pathOf(kJournalName)) && syncDirectory()) {
        abort();
    } else {
        logLine("SaveStore: cannot remove the save journal; its save is left for the next start");
        m_staged.clear();
        m_inTransaction = false;
    }
    return false;
}

bool SaveStore::commit()
{
    m_failedFile.clear();
    if (!m_inTransaction)
        return true;
    std::vector<std::string> names;
    for (const auto& staged : m_staged) {
        if (staged.written)
            names.push_back(staged.name);
    }
    if (names.empty()) {
        abort();
        return true;
    }
    // The staged files' data is on disk (flushed at staging); make their names durable, then
    // the journal: from that moment the new save wins. The journal stays after the save, so a
    // replacement not yet on disk at a crash is completed at the next start; the next save makes
    // these replacements durable before its own journal takes this one's place.
    if (!syncDirectory())
        return failCommit("cannot flush the save folder");
    if (!writeJournal(pathOf(kJournalName), journalText(m_generation, names)))
        return failCommit("cannot write the save journal");
    bool ok = true;
    for (const auto& staged : m_staged) {
        if (!staged.written)
            continue;
        std::string target = pathOf(staged.name);
        if (!SaveDisk::rename(stagedPath(staged.name), target)) {
            logLine("SaveStore: cannot replace %s: %s", staged.name.c_str(), std::strerror(errno));
            if (ok)
                m_failedFile = staged.name;
            ok = false;
            continue;
        }
        if (auto signature = signatureOf(target))
            m_written[staged.name] = Written { staged.plain, *signature };
        else
            m_written.erase(staged.name);
    }
    if (!ok)
        m_written.clear(); // The next save or start completes the replacement.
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

    // Only a whole journal commits its save: the header with the save's number, the names, the end.
    std::vector<std::string> lines;
    for (size_t start = 0; start < journal.size();) {
        size_t end = journal.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(journal.substr(start));
            break;
        }
        lines.push_back(journal.substr(start, end - start));
        start = end + 1;
    }
    unsigned long long generation = 0;
    int completed = 0;
    bool whole = lines.size() >= 2 && lines.back() == kJournalEnd
        && std::sscanf(lines.front().c_str(), "save journal %16llx", &generation) == 1;
    if (!whole) {
        // Cut short while it was written: its save never committed.
        logLine("SaveStore: ignoring an incomplete save journal");
        SaveDisk::remove(journalPath);
        return false;
    }
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& name = lines[i];
        if (!isSaveFileName(name)) {
            logLine("SaveStore: ignoring a journal line that names no save file");
            continue;
        }
        std::string target = pathOf(name);
        std::string staged = pathOf(stagedName(name, generation));
        if (::access(staged.c_str(), F_OK) != 0)
            continue;
        if (SaveDisk::rename(staged, target))
            ++completed;
        else
            logLine("SaveStore: cannot complete the interrupted save of %s: %s", name.c_str(), std::strerror(errno));
    }
    if (completed) {
        syncDirectory();
        m_written.clear();
        logLine("SaveStore: completed an interrupted save (%d files)", completed);
    }
    return completed > 0;
}

void SaveStore::discardInterruptedSave()
{
    abort();
    bool removed = ::access(pathOf(kJournalName).c_str(), F_OK) == 0 && SaveDisk::remove(pathOf(kJournalName));
    if (DIR* dir = ::opendir(m_directory.c_str())) {
        std::vector<std::string> leftovers;
        while (dirent* entry = ::readdir(dir)) {
            if (isLeftover(entry->d_name))
                leftovers.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        for (const auto& name : leftovers)
            removed = SaveDisk::remove(pathOf(name)) || removed;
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
    std::string path = pathOf(name);
    return ::access(path.c_str(), F_OK) == 0 && SaveDisk::remove(path);
}

} // namespace qh
