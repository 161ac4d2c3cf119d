#include "engine/SaveJournal.h"

#include "engine/SaveDisk.h"
#include "engine/SaveStore.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/FileUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qh {

namespace {

// No save file comes near this; a record claiming more is not one of ours.
constexpr uint64_t kLargestFile = 256u << 20;

uint64_t randomNumber()
{
    return (static_cast<uint64_t>(Random::current().next()) << 32) | Random::current().next();
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

SaveJournal::SaveJournal(std::string directory)
    : m_directory(std::move(directory))
    , m_number(randomNumber())
{
}

bool SaveJournal::isSaveFileName(std::string_view name)
{
    // Names come from the journal's contents and are joined to the directory, so "a.svd.bak"
    // passes but "../a.svd" does not. A zero byte would cut the path short in c_str().
    if (name.empty() || name.front() == '.' || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return false;
    return endsWith(name, ".svd") || endsWith(name, ".svd.bak");
}

bool SaveJournal::append(const std::string& record)
{
    std::string path = pathOf(kName);
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    int fd = SaveDisk::openForUpdate(path);
    if (fd < 0)
        return false;
    bool ok = SaveDisk::writeAt(fd, path, m_size, record) && SaveDisk::flush(fd, path);
    if (!SaveDisk::close(fd, path))
        ok = false;
    // A new journal's name counts only once it is on disk.
    if (ok && !existed)
        ok = SaveDisk::flushDirectoryAt(m_directory);
    if (ok) {
        m_size += record.size();
        return true;
    }
    // The record may stand whole all the same, and the next start would complete a save that was
    // reported lost: cut it off again.
    // A journal this record began goes whole: the next one is new again, and its name is
    // flushed with it.
    int error = errno;
    if (m_size == 0 && !existed) {
        if (!SaveDisk::remove(path))
            logLine("SaveStore: cannot remove a failed save journal: %s", std::strerror(errno));
    } else if (int again = SaveDisk::openExisting(path); again >= 0) {
        bool cut = SaveDisk::resize(again, path, m_size);
        if (!SaveDisk::close(again, path) || !cut)
            logLine("SaveStore: cannot cut a failed record off the save journal: %s", std::strerror(errno));
    }
    errno = error;
    return false;
}

bool SaveJournal::reset()
{
    // Removed: should the removal not reach the disk, the journal comes back with records that
    // the flushed files already hold, and replaying them changes nothing. A new journal's name is
    // flushed with the directory, and that removal with it.
    std::string path = pathOf(kName);
    if (::access(path.c_str(), F_OK) == 0 && !SaveDisk::remove(path))
        return false;
    m_size = 0;
    m_number = randomNumber();
    return true;
}

bool SaveJournal::checkpoint()
{
    if (m_size == 0 && m_unflushed.empty() && !m_namesChanged)
        return true;
    for (auto it = m_unflushed.begin(); it != m_unflushed.end();) {
        std::string path = pathOf(*it);
        int fd = SaveDisk::openExisting(path);
        // Gone, or no longer a file (something else was put in its place): nothing to flush.
        if (fd < 0 && errno != ENOENT && errno != EINVAL)
            return false;
        if (fd >= 0) {
            bool ok = SaveDisk::flush(fd, path);
            if (!SaveDisk::close(fd, path) || !ok)
                return false;
        }
        it = m_unflushed.erase(it);
    }
    if (m_namesChanged) {
        if (!SaveDisk::flushDirectoryAt(m_directory))
            return false;
        m_namesChanged = false;
    }
    return reset();
}

bool SaveJournal::discard()
{
    std::string path = pathOf(kName);
    bool removed = ::access(path.c_str(), F_OK) == 0 && SaveDisk::remove(path);
    // Unlike checkpoint, this flushes nothing: the pending names are simply forgotten.
    m_unflushed.clear();
    m_namesChanged = false;
    m_size = 0;
    m_number = randomNumber();
    return removed;
}

// Applies one patch. False means that a disk operation failed and the journal must stay; a target
// that does not fit the patch is logged and skipped with true, so that it does not block the
// replay.
bool SaveJournal::applyPatch(const SaveJournalRecord::Patch& patch, uint64_t generation)
{
    std::string target = pathOf(patch.name);
    if (patch.kind == SaveJournalRecord::Kind::Replace) {
        std::string staged = pathOf(SaveStore::stagedName(patch.name, generation));
        if (::access(staged.c_str(), F_OK) != 0)
            return true; // replaced before the crash
        m_namesChanged = true;
        return SaveDisk::rename(staged, target);
    }
    struct stat info {};
    // lstat does not follow a symbolic link, so a link fails the regular file test and is not
    // written through.
    bool exists = ::lstat(target.c_str(), &info) == 0;
    // A patch at offset 500 needs the 500 bytes before it: a missing file or one of 400 bytes is
    // refused, while offset 0 may create the file.
    if ((exists && !S_ISREG(info.st_mode)) || (!exists && patch.offset > 0)
        || (exists && static_cast<uint64_t>(info.st_size) < patch.offset)) {
        logLine("SaveStore: %.*s is not the file the save journal continues; left as it is", static_cast<int>(patch.name.size()),
            patch.name.data());
        return true;
    }
    int fd = SaveDisk::openForUpdate(target);
    if (fd < 0)
        return false;
    if (!exists)
        m_namesChanged = true;
    // The resize cuts what an older, longer text left behind: 40 bytes written at 500 with
    // patch.size 540 turn a file of 600 bytes into one of 540.
    bool ok = SaveDisk::writeAt(fd, target, patch.offset, patch.bytes) && SaveDisk::resize(fd, target, patch.size);
    if (!SaveDisk::close(fd, target))
        ok = false;
    // Noted even after a failure, since part of the bytes may have been written.
    written(std::string(patch.name));
    return ok;
}

bool SaveJournal::completeEarlierJournal(const std::string& text)
{
    // Only a whole journal commits its save: the header with the save's number, the names, the end.
    std::vector<std::string> lines;
    // A final newline adds no empty line, so the text may finish with "end" with or without one.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    unsigned long long generation = 0;
    if (lines.size() < 2 || lines.back() != kEarlierEnd || std::sscanf(lines.front().c_str(), "save journal %16llx", &generation) != 1) {
        // Cut short while it was written: its save never committed.
        logLine("SaveStore: ignoring an incomplete save journal");
        return true;
    }
    int completed = 0;
    bool ok = true;
    // Leaves out the header and the end line: of four lines, 1 and 2 are names.
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& name = lines[i];
        if (!isSaveFileName(name)) {
            logLine("SaveStore: ignoring a journal line that names no save file");
            continue;
        }
        std::string staged = pathOf(SaveStore::stagedName(name, generation));
        // No staged file means there is nothing left to rename for this name, so a replay can be
        // repeated.
        if (::access(staged.c_str(), F_OK) != 0)
            continue;
        if (SaveDisk::rename(staged, pathOf(name))) {
            ++completed;
        } else {
            logLine("SaveStore: cannot complete the interrupted save of %s: %s", name.c_str(), std::strerror(errno));
            ok = false;
        }
    }
    if (completed) {
        m_namesChanged = true;
        logLine("SaveStore: completed an interrupted save (%d files)", completed);
    }
    return ok;
}

bool SaveJournal::replay()
{
    std::string path = pathOf(kName);
    if (::access(path.c_str(), F_OK) != 0) {
        m_size = 0;
        return true;
    }
    auto journal = readWholeFile(path, kLargestFile + (64u << 20));
    if (!journal) {
        int error = errno;
        logLine("SaveStore: cannot read the save journal: %s", fileProblem(path, error).c_str());
        // Not one we can ever read (another user's, a directory, a pipe): the files are loaded
        // as they are, and it is kept aside so that later saves can journal again. A read that
        // failed otherwise leaves it for the next try.
        struct stat info {};
        bool unusable = error == EACCES || error == EPERM || error == EISDIR || error == EINVAL
            || (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode));
        if (unusable && !setAside(path).empty()) {
            m_size = 0;
            m_namesChanged = true;
            return true;
        }
        return false;
    }
    bool ok = true;
    if (journal->starts_with(kEarlierHeader)) {
        ok = completeEarlierJournal(*journal);
    } else {
        int records = 0;
        for (const SaveJournalRecord& record : SaveJournalRecord::readAll(*journal, kLargestFile)) {
            bool ours = true;
            for (const auto& patch : record.patches)
                ours = ours && isSaveFileName(patch.name);
            if (!ours)
                break; // a record we did not write
            for (const auto& patch : record.patches)
                ok = applyPatch(patch, record.generation) && ok;
            ++records;
            if (!ok)
                break;
        }
        if (records > 0)
            logLine("SaveStore: completed the last save from the save journal (%d records)", records);
    }
    if (!ok) {
        logLine("SaveStore: cannot complete the last save from the save journal: %s", std::strerror(errno));
        return false;
    }
    m_size = journal->size();
    if (!checkpoint()) {
        logLine("SaveStore: cannot empty the save journal: %s", std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace qh
