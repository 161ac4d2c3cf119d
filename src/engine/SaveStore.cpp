/*
 * Makes the saving of several files one step that either happens or does not. Contents are
 * scrambled and staged in memory, each with a backup that shares its bytes, and commit turns them
 * into one journal record. Once that record is flushed the save stands; before it, a failure
 * undoes the staging, and after it, a file that cannot be written is completed by replaying the
 * journal. Small saves are written in place, while large ones, or ones over unusable files, go
 * through staged files that are renamed. What each file last held is remembered by version and
 * signature, and only a match allows a save of just the changed end.
 */
#include "engine/SaveStore.h"

#include "engine/SaveDisk.h"
#include "engine/SaveJournalRecord.h"

#include "app/DeviceAccess.h"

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

// sizeof counts the terminating zero, hence the minus one. The length decides which key character
// meets which file position, so a key of another length must stop the build.
static_assert(sizeof(build::kScrambleKey) - 1 == 28, "the scrambling key has 28 characters");
constexpr size_t kKeyLength = sizeof(build::kScrambleKey) - 1;

// No save comes near this; a larger file is damaged, not worth the memory.
constexpr size_t kLargestFile = 256u << 20;

// Staged or temporary leftovers of save files ("x.svd.new<number>", "x.svd.bak.tmp.12.3", ...).
bool isLeftover(std::string_view name)
{
    if (name.empty() || name.front() == '.')
        return false;
    // The journal itself has no ".tmp." in its name and so is never taken for a leftover; only
    // temporary copies of it are.
    if (name.starts_with(SaveStore::kJournalName) && name.find(".tmp.") != std::string_view::npos)
        return true;
    size_t svd = name.find(".svd");
    if (svd == std::string_view::npos)
        return false;
    // What follows ".svd" decides. "x.svd" and "x.svd.bak" both end with an empty rest and are
    // kept; "x.svd.bak.tmp.12.3" is left with ".tmp.12.3" and goes.
    std::string_view rest = name.substr(svd + 4);
    if (rest.starts_with(".bak"))
        rest.remove_prefix(4);
    return rest.starts_with(SaveStore::kStagedSuffix) || rest.starts_with(".tmp.");
}

uint64_t randomNumber()
{
    return (static_cast<uint64_t>(Random::current().next()) << 32) | Random::current().next();
}

bool isBackupName(std::string_view name)
{
    return name.ends_with(SaveStore::kBackupSuffix);
}

} // namespace

SaveStore::SaveStore(std::string directory)
    : m_directory(std::move(directory))
    , m_journal(m_directory)
{
    if (!m_directory.empty() && m_directory.back() != '/')
        m_directory += '/';
}

SaveStore::~SaveStore()
{
    closeStaged();
}

// XOR undoes itself, so the same call scrambles and unscrambles. offset is the place of the first
// byte in its file: an end scrambled alone from byte 30 starts at key position 2 (30 % 28) and
// matches what scrambling the whole file would give there.
void SaveStore::scramble(std::string& bytes, uint64_t offset)
{
    // The key repeated to a block that the compiler can XOR a vector at a time, one key length
    // longer so that a block may start at any key position.
    static const auto pattern = [] {
        // 33 key lengths are 924 bytes. A block reads 896 from a start of at most 27, so the last
        // index read is 922.
        std::array<char, kKeyLength * 33> block {};
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = build::kScrambleKey[i % kKeyLength];
        return block;
    }();
    constexpr size_t kBlock = kKeyLength * 32;
    const char* key = pattern.data() + offset % kKeyLength;
    char* data = bytes.data();
    size_t size = bytes.size();
    size_t done = 0;
    // A block is a whole number of key lengths, so every block starts at the same key position and
    // key never moves. Of 1000 bytes, 896 go here and the last 104 in the loop below.
    for (; done + kBlock <= size; done += kBlock) {
        for (size_t j = 0; j < kBlock; ++j)
            data[done + j] = static_cast<char>(data[done + j] ^ key[j]);
    }
    for (size_t j = 0; done + j < size; ++j)
        data[done + j] = static_cast<char>(data[done + j] ^ key[j]);
}

std::optional<std::string> SaveStore::readScrambled(const std::string& path)
{
    auto bytes = readWholeFile(path, kLargestFile);
    if (!bytes) {
        // Logging may change errno, so it is kept and put back for the caller. A missing file is
        // an ordinary case and is not logged.
        int error = errno;
        if (error != ENOENT)
            logLine("SaveStore: cannot read %s: %s", path.c_str(), fileProblem(path, error).c_str());
        errno = error;
        return std::nullopt;
    }
    // An empty file counts as no save and gives the same result as a missing one.
    if (bytes->empty())
        return std::nullopt;
    scramble(*bytes);
    return bytes;
}

// Writes a whole file directly, without the journal, and leaves m_written untouched. The view is
// copied first because scrambling works in place.
bool SaveStore::writeScrambled(const std::string& path, std::string_view plain)
{
    std::string bytes(plain);
    scramble(bytes);
    // A directory in a save file's place holds nothing of the save: it makes room.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && setAside(path).empty())
        return false;
    return atomicReplaceFile(path, bytes);
}

// Identifies a file's state by device, inode, size and modification time in nanoseconds. lstat
// does not follow links, so a link in the file's place has no signature, just like a missing file.
std::optional<SaveStore::Signature> SaveStore::signatureOf(const std::string& path) const
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return Signature { static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), static_cast<int64_t>(info.st_size),
        static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec };
}

std::optional<SaveStore::Signature> SaveStore::signatureOf(int fd) const
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return Signature { static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), static_cast<int64_t>(info.st_size),
        static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec };
}

// The number is padded to 16 hex digits, so 255 ends in 00000000000000ff. Replay builds the same
// name from the record's generation to find the file, so the format must not differ between the
// two.
std::string SaveStore::stagedName(std::string_view name, uint64_t generation)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%s%016llx", kStagedSuffix, static_cast<unsigned long long>(generation));
    return std::string(name) + suffix;
}

// Builds the text form of the journal that completeEarlierJournal reads: the header with the
// number, one name a line, then the end line, without which the whole text is ignored.
std::string SaveStore::journalText(uint64_t generation, const std::vector<std::string>& names)
{
    char first[64];
    std::snprintf(first, sizeof first, "%s %016llx\n", SaveJournal::kEarlierHeader, static_cast<unsigned long long>(generation));
    std::string text = first;
    for (const auto& name : names)
        text += name + "\n";
    return text + SaveJournal::kEarlierEnd + "\n";
}

bool SaveStore::removeLeftovers()
{
    bool removed = false;
    if (DIR* dir = ::opendir(m_directory.c_str())) {
        // The names are gathered first and removed after the directory is closed, since removing
        // entries while readdir walks them may or may not affect what it still returns.
        std::vector<std::string> leftovers;
        while (dirent* entry = ::readdir(dir)) {
            if (isLeftover(entry->d_name))
                leftovers.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        // The removal stands left of the ||, so it is tried for every name even after one has
        // succeeded.
        for (const auto& name : leftovers)
            removed = SaveDisk::remove(pathOf(name)) || removed;
    }
    m_leftoversRemoved = true;
    return removed;
}

void SaveStore::begin()
{
    // Starting again drops whatever an open transaction had staged.
    abort();
    // Staged files of saves that never committed, and temporary files, are never read.
    if (!m_leftoversRemoved)
        removeLeftovers();
    // A save whose files were not all written is completed first, so that what the files hold
    // is known again.
    if (m_replayNeeded)
        replayJournal();
    // Each save's staged files carry its own number: a record of an earlier save can only ever
    // name files of that save.
    m_generation = randomNumber() + ++m_saves;
    m_inTransaction = true;
    m_failedFile.clear();
}

// Gives the version that both the file and its backup were last written with, or 0 when that is
// not certain: one has no entry, their versions differ, or either signature on disk has changed.
// Only a nonzero result lets stageWithBackup take an offset above 0.
uint64_t SaveStore::versionOf(const std::string& name) const
{
    auto primary = m_written.find(name);
    auto backup = m_written.find(name + kBackupSuffix);
    if (primary == m_written.end() || backup == m_written.end() || primary->second.version != backup->second.version)
        return 0;
    // Someone else may have replaced or removed the files since.
    auto primaryNow = signatureOf(pathOf(name));
    auto backupNow = signatureOf(pathOf(name + kBackupSuffix));
    if (!primaryNow || !backupNow || *primaryNow != primary->second.signature || *backupNow != backup->second.signature)
        return 0;
    return primary->second.version;
}

// plain is the file's content from offset to its new end. Nothing touches the disk for it until
// commit, though opening a transaction here may clean up or replay.
bool SaveStore::stageWithBackup(const std::string& name, uint64_t offset, std::string plain)
{
    if (!m_inTransaction)
        begin();
    // A partial save relies on the bytes before offset being right in the file and in its backup,
    // so both must be as last written. Saving from 0 relies on nothing.
    if (offset > 0 && versionOf(name) == 0) {
        logLine("SaveStore: %s is not as last written; it cannot be saved from byte %llu on", name.c_str(),
            static_cast<unsigned long long>(offset));
        m_failedFile = name;
        return false;
    }
    scramble(plain, offset);
    // The file and its backup hold the same buffer and stand next to each other. commit and
    // recordOf compare the pointers to spot the pair, so separate copies would be counted and
    // stored twice.
    auto bytes = std::make_shared<const std::string>(std::move(plain));
    m_staged.push_back({ name, offset, bytes });
    m_staged.push_back({ name + kBackupSuffix, offset, std::move(bytes) });
    return true;
}

// Does all that can fail early, before the record is flushed. A file that does not exist yet
// passes with fd still -1, which tells applyStaged to create it; with an offset above 0 it fails,
// since its beginning would be missing.
bool SaveStore::openInPlace(Staged& staged)
{
    std::string path = pathOf(staged.name);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT && staged.offset == 0)
            return true; // created when the record stands
        logLine("SaveStore: cannot write %s: %s", staged.name.c_str(), std::strerror(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        logLine("SaveStore: %s is not a regular file", staged.name.c_str());
        return false;
    }
    staged.fd = SaveDisk::openExisting(path);
    // Room for what the file grows by, taken now: once the record stands, writing it in place
    // must not run out of space.
    if (staged.fd < 0 || !SaveDisk::reserve(staged.fd, path, staged.offset + staged.bytes->size())) {
        logLine("SaveStore: cannot write %s: %s", staged.name.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// Writes and flushes the content under the staged name only; applyStaged renames it once the
// record stands. The flush must come before the record, or the record could name a file whose
// bytes never reached the disk.
bool SaveStore::writeReplacement(const Staged& staged)
{
    std::string target = pathOf(staged.name);
    // The rename replaces a pipe or a device; a directory has to make room first. It holds
    // nothing of the save, so moving it before the save stands loses nothing.
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && setAside(target).empty())
        return false;
    std::string path = stagedPath(staged.name);
    int fd = SaveDisk::openForWriting(path);
    if (fd < 0) {
        logLine("SaveStore: cannot write %s: %s", staged.name.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = SaveDisk::writeAll(fd, path, *staged.bytes) && SaveDisk::flush(fd, path);
    // The error of the write or flush is kept, as close may overwrite errno; the error of close
    // counts only when all before it went well.
    int error = errno;
    if (!SaveDisk::close(fd, path) && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        logLine("SaveStore: cannot write %s: %s", staged.name.c_str(), std::strerror(error));
        SaveDisk::remove(path);
    }
    return ok;
}

// Turns the staged list into one record in the same order. For a file and its backup of 20 bytes
// from offset 100, the first patch carries the bytes with size 120 and the second is SameBytes,
// which refers to the patch just before it.
std::string SaveStore::recordOf(bool replacing) const
{
    SaveJournalRecord record;
    record.generation = m_generation;
    record.patches.reserve(m_staged.size());
    const Staged* previous = nullptr;
    for (const Staged& staged : m_staged) {
        SaveJournalRecord::Patch patch;
        patch.name = staged.name;
        patch.offset = staged.offset;
        patch.size = staged.offset + staged.bytes->size();
        patch.bytes = *staged.bytes;
        if (replacing && staged.replaced)
            patch.kind = SaveJournalRecord::Kind::Replace;
        else if (previous && previous->bytes == staged.bytes && previous->offset == staged.offset)
            patch.kind = SaveJournalRecord::Kind::SameBytes;
        // A Replace patch has its bytes in a staged file, so the patch after it must not refer
        // back to it and carries its own.
        previous = patch.kind == SaveJournalRecord::Kind::Replace ? nullptr : &staged;
        record.patches.push_back(patch);
    }
    return record.encode(m_journal.number());
}

void SaveStore::closeStaged()
{
    for (auto& staged : m_staged) {
        if (staged.fd >= 0)
            ::close(staged.fd);
        // Marked closed, so that a second call, as from abort and then the destructor, does not
        // close a number that may by then belong to another file.
        staged.fd = -1;
    }
}

void SaveStore::removeStagedFiles()
{
    for (const auto& staged : m_staged) {
        if (staged.replaced)
            SaveDisk::remove(stagedPath(staged.name));
    }
}

// The staged files are found through m_staged, so they are removed before the list is cleared.
// With nothing staged this does no harm, which is why begin and recover call it freely.
void SaveStore::abort()
{
    closeStaged();
    removeStagedFiles();
    m_staged.clear();
    m_inTransaction = false;
}

bool SaveStore::failCommit(std::string_view why, const std::string& file)
{
    // Taken before logging and abort, whose own calls may change errno.
    int error = errno;
    logLine("SaveStore: %.*s (%s): %s; the previous save stays", static_cast<int>(why.size()), why.data(), file.c_str(), std::strerror(error));
    m_failedFile = file;
    abort();
    tellPlayer(file, error);
    return false;
}

// Null means the file can be written in place or does not exist yet. AT_EACCESS checks with the
// effective ids, the ones that opening the file will use.
const char* SaveStore::unusableReason(const std::string& name) const
{
    std::string path = pathOf(name);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return nullptr; // created by the save; a folder that refuses it fails there
    if (!S_ISREG(info.st_mode))
        return fileKindName(info.st_mode);
    // Unreadable counts too: the next start could not load what was written there.
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
        return std::strerror(errno);
    return nullptr;
}

void SaveStore::tellPlayer(const std::string& file, int error)
{
    // One dialog per run of failures: the flag is cleared when a later save goes through.
    if (m_playerTold)
        return;
    m_playerTold = true;
    // The closing slash is dropped for display, "/a/b/" becoming "/a/b", but a lone "/" stays.
    std::string folder = m_directory.size() > 1 && m_directory.back() == '/' ? m_directory.substr(0, m_directory.size() - 1) : m_directory;
    std::string message = "Your progress could not be saved (" + file + ": " + std::strerror(error) + "). Make sure the folder " + folder
        + " and its files are yours and the disk has room, then restart the game.";
    DeviceAccess::showDialogOK(message, kSaveFailedDialogTag);
}

// Runs only after the record is flushed, so a failure here loses nothing. The loop goes on past a
// failed file to bring as many as possible up to date, and m_failedFile names the first that
// failed.
bool SaveStore::applyStaged()
{
    bool ok = true;
    for (auto& staged : m_staged) {
        std::string target = pathOf(staged.name);
        bool done;
        if (staged.replaced) {
            done = SaveDisk::rename(stagedPath(staged.name), target);
            // Once renamed there is no staged file left; one whose rename failed stays on disk for
            // the replay to rename.
            staged.replaced = !done;
            m_journal.namesChanged();
        } else {
            if (staged.fd < 0) {
                staged.fd = SaveDisk::openForUpdate(target);
                m_journal.namesChanged();
            }
            const uint64_t size = staged.offset + staged.bytes->size();
            auto before = staged.fd >= 0 ? signatureOf(staged.fd) : std::nullopt;
            // Shrinking comes after writing and only when needed: a file of 150 bytes that now
            // ends at 120 is cut to 120. The bytes are not flushed here; the journal keeps the
            // name and flushes the file at its checkpoint.
            done = staged.fd >= 0 && before && SaveDisk::writeAt(staged.fd, target, staged.offset, *staged.bytes)
                && (static_cast<uint64_t>(before->size) <= size || SaveDisk::resize(staged.fd, target, size));
            if (staged.fd >= 0 && !SaveDisk::close(staged.fd, target))
                done = false;
            staged.fd = -1;
            m_journal.written(staged.name);
        }
        // Taken after the file is closed, so that it describes the finished state versionOf will
        // compare with.
        auto signature = done ? signatureOf(target) : std::nullopt;
        if (signature) {
            m_written[staged.name] = Written { m_version, *signature };
        } else {
            logLine("SaveStore: cannot write %s: %s; the save stands in the journal, which completes it later", staged.name.c_str(),
                std::strerror(errno));
            // Without an entry versionOf gives 0, so the next save of this file has to be whole.
            m_written.erase(staged.name);
            if (ok)
                m_failedFile = staged.name;
            ok = false;
        }
    }
    return ok;
}

// True means that the record is on disk, even if some files still wait to be completed from it.
// False means the save was given up or, when its record could not be cleared, left to a replay.
bool SaveStore::commit()
{
    if (!m_inTransaction)
        return true;
    if (m_staged.empty()) {
        abort();
        return true;
    }
    if (m_replayNeeded && !replayJournal())
        return failCommit("cannot complete the save before", kJournalName);
    // Shared buffers count once: a file of 1000 bytes and its backup add 1000, as they do in the
    // record.
    uint64_t newBytes = 0;
    for (size_t i = 0; i < m_staged.size(); ++i) {
        if (i == 0 || m_staged[i].bytes != m_staged[i - 1].bytes)
            newBytes += m_staged[i].bytes->size();
    }
    const bool large = newBytes > m_largeSave;
    bool unusableFiles = false;
    for (auto& staged : m_staged) {
        staged.unusable = unusableReason(staged.name);
        if (!staged.unusable)
            continue;
        logLine("SaveStore: %s cannot be written in place (%s); it is replaced", staged.name.c_str(), staged.unusable);
        if (staged.offset > 0) {
            // Only the changed end is at hand; the caller writes the file whole next time.
            errno = EACCES;
            return failCommit("cannot write a file of the save", staged.name);
        }
        unusableFiles = true;
    }
    // A large save replaces every file staged from byte 0; with only unusable files, just those
    // are replaced and the others are still written in place.
    const bool replacing = large || unusableFiles;
    const uint64_t version = m_version + 1;
    if (replacing) {
        // The record starts the journal anew: what the journal held must be in the files first.
        if (!m_journal.checkpoint() || !m_journal.reset())
            return failCommit("cannot flush the previous saves", kJournalName);
        // An index is used because a skipped backup is erased from the list; i moves on only past
        // entries that stay.
        for (size_t i = 0; i < m_staged.size();) {
            Staged& staged = m_staged[i];
            staged.replaced = staged.offset == 0 && (large || staged.unusable);
            if (staged.replaced && !writeReplacement(staged)) {
                // writeReplacement has cleaned up after itself, so abort must not look for this
                // staged file.
                staged.replaced = false;
                if (staged.unusable && isBackupName(staged.name)) {
                    // The backup keeps an older save; the files themselves get this one.
                    logLine("SaveStore: %s is skipped; it keeps an older save", staged.name.c_str());
                    m_written.erase(staged.name);
                    m_staged.erase(m_staged.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                return failCommit("cannot write a file of the save", staged.name);
            }
            if (!staged.replaced && !openInPlace(staged))
                return failCommit("cannot write a file of the save", staged.name);
            ++i;
        }
        // The staged files are on disk; their names too before the record that replaces.
        if (!SaveDisk::flushDirectoryAt(m_directory))
            return failCommit("cannot flush the save folder", kJournalName);
    } else {
        // With 900 bytes in the journal, 200 new ones and a limit of 1000, the journal is emptied
        // first. Should that fail, it keeps its size and the record simply follows the others.
        if (m_journal.size() > 0 && m_journal.size() + newBytes > m_journalLimit)
            m_journal.checkpoint();
        for (auto& staged : m_staged) {
            if (!openInPlace(staged))
                return failCommit("cannot write a file of the save", staged.name);
        }
    }
    // The point of commitment: up to here every failure leaves the previous save in force.
    if (!m_journal.append(recordOf(replacing))) {
        if (replacing) {
            // A replacing record that may stand whole must go before its staged files, or a
            // crash between the two would complete part of it; the journal holds nothing else.
            if (!m_journal.reset() || !SaveDisk::flushDirectoryAt(m_directory)) {
                int error = errno;
                logLine("SaveStore: cannot clear the save journal: %s; its save is left for the next start", std::strerror(error));
                tellPlayer(kJournalName, error);
                // Done by hand instead of through abort, which would remove the staged files that
                // the record may still name. What the files will hold after the replay is not
                // known, so m_written is emptied too.
                closeStaged();
                m_staged.clear();
                m_inTransaction = false;
                m_replayNeeded = true;
                m_written.clear();
                m_failedFile = kJournalName;
                return false;
            }
        }
        return failCommit("cannot write the save journal", kJournalName);
    }
    // The record stands: the save is made, whatever follows. Files that could not be written
    // now are completed from the journal before the next save, or at the next start.
    m_version = version;
    m_playerTold = false;
    bool ok = applyStaged();
    if (!ok)
        m_replayNeeded = true;
    closeStaged();
    m_staged.clear();
    m_inTransaction = false;
    // Only when all files are written: a checkpoint removes the journal, which would be the one
    // whole copy of a file that failed.
    if (ok && m_journal.size() > m_journalLimit)
        m_journal.checkpoint();
    return true;
}

bool SaveStore::replayJournal()
{
    // Replay may rewrite or rename any of the files, so none of the remembered signatures can be
    // relied on, whether it succeeds or not.
    m_written.clear();
    m_replayNeeded = !m_journal.replay();
    return !m_replayNeeded;
}

bool SaveStore::checkpoint()
{
    return m_journal.checkpoint();
}

void SaveStore::recover()
{
    abort();
    replayJournal();
    m_leftoversRemoved = false;
}

void SaveStore::discardInterruptedSave()
{
    abort();
    // The journal goes before the staged files: replay takes a missing staged file for one already
    // renamed, so a record left without them could complete only part of its save.
    bool removed = m_journal.discard();
    removed = removeLeftovers() || removed;
    if (removed)
        SaveDisk::flushDirectoryAt(m_directory);
    m_written.clear();
    m_replayNeeded = false;
}

void SaveStore::forgetWritten()
{
    m_written.clear();
}

// Forgetting either the file or its backup is enough to make versionOf give 0 for the pair, so the
// next save must be whole.
void SaveStore::forget(const std::string& name)
{
    m_written.erase(name);
}

bool SaveStore::removeFile(const std::string& name)
{
    // The entry goes even if the removal then fails. The result is false as well when there was no
    // file to remove.
    m_written.erase(name);
    std::string path = pathOf(name);
    return ::access(path.c_str(), F_OK) == 0 && SaveDisk::remove(path);
}

} // namespace qh
