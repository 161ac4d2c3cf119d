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

// A journal record: magic, payload length, the journal's number, a hash of the number and the
// payload, then the payload. Only a whole record with the number of the first one counts.
constexpr uint32_t kRecordMagic = 0x56534851;
constexpr size_t kRecordHeader = 4 + 4 + 8 + 8;
// A patch that carries no bytes: the bytes of the patch before it (a file's backup).
constexpr uint8_t kSharedBytes = 1;
// A patch that replaces the file with the staged file of the record's save.
constexpr uint8_t kReplace = 2;
// No save comes near this; a larger file is damaged, not worth the memory.
constexpr size_t kLargestFile = 256u << 20;

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Names a journal may name: plain save file names of this directory.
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

uint64_t randomNumber()
{
    return (static_cast<uint64_t>(Random::current().next()) << 32) | Random::current().next();
}

// A 64-bit hash of the record, eight bytes at a time; it tells a whole record from a torn one.
uint64_t recordHash(uint64_t seed, const char* data, size_t size)
{
    constexpr uint64_t k1 = 0x87c37b91114253d5ull, k2 = 0x4cf5ad432745937full;
    auto mix = [](uint64_t h) {
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        return h ^ (h >> 33);
    };
    uint64_t h = seed ^ (size * k2);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        word *= k1;
        word = (word << 31) | (word >> 33);
        h ^= word * k2;
        h = ((h << 27) | (h >> 37)) * 5 + 0x52dce729;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, data + i, size - i);
    h ^= mix(tail ^ k1);
    return mix(h);
}

void putNumber(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Reads numbers and texts from a record; a read past its end fails and every later one too.
class RecordReader {
public:
    explicit RecordReader(std::string_view bytes)
        : m_bytes(bytes)
    {
    }
    uint64_t number(int bytes)
    {
        if (!take(static_cast<size_t>(bytes)))
            return 0;
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<uint64_t>(static_cast<unsigned char>(m_bytes[m_at - static_cast<size_t>(bytes) + static_cast<size_t>(i)]))
                << (8 * i);
        return value;
    }
    std::string_view text(uint64_t length)
    {
        if (length > m_bytes.size() || !take(static_cast<size_t>(length)))
            return {};
        return m_bytes.substr(m_at - static_cast<size_t>(length), static_cast<size_t>(length));
    }
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    bool take(size_t count)
    {
        if (!m_ok || m_bytes.size() - m_at < count) {
            m_ok = false;
            return false;
        }
        m_at += count;
        return true;
    }
    std::string_view m_bytes;
    size_t m_at = 0;
    bool m_ok = true;
};

} // namespace

// One file of a record, as read back.
struct SaveStore::Patch {
    std::string_view name;
    uint8_t flags = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    std::string_view bytes;
    uint64_t generation = 0;
};

SaveStore::SaveStore(std::string directory)
    : m_directory(std::move(directory))
    , m_epoch(randomNumber())
{
    if (!m_directory.empty() && m_directory.back() != '/')
        m_directory += '/';
}

SaveStore::~SaveStore()
{
    closeStaged();
}

void SaveStore::scramble(std::string& bytes, uint64_t offset)
{
    // The key repeated to a block that the compiler can XOR a vector at a time, one key length
    // longer so that a block may start at any key position.
    static const auto pattern = [] {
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

bool SaveStore::removeLeftovers()
{
    bool removed = false;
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
    m_leftoversRemoved = true;
    return removed;
}

void SaveStore::begin()
{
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

bool SaveStore::stageWithBackup(const std::string& name, uint64_t offset, std::string plain)
{
    if (!m_inTransaction)
        begin();
    if (offset > 0 && versionOf(name) == 0) {
        logLine("SaveStore: %s is not as last written; it cannot be saved from byte %llu on", name.c_str(),
            static_cast<unsigned long long>(offset));
        m_failedFile = name;
        return false;
    }
    scramble(plain, offset);
    auto bytes = std::make_shared<const std::string>(std::move(plain));
    m_staged.push_back({ name, offset, bytes });
    m_staged.push_back({ name + kBackupSuffix, offset, std::move(bytes) });
    return true;
}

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

bool SaveStore::writeReplacement(const Staged& staged)
{
    std::string target = pathOf(staged.name);
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        logLine("SaveStore: %s is not a regular file", staged.name.c_str());
        return false;
    }
    std::string path = stagedPath(staged.name);
    int fd = SaveDisk::openForWriting(path);
    if (fd < 0) {
        logLine("SaveStore: cannot write %s: %s", staged.name.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = SaveDisk::writeAll(fd, path, *staged.bytes) && SaveDisk::flush(fd, path);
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

std::string SaveStore::recordOf(bool replacing) const
{
    std::string payload;
    putNumber(payload, m_generation, 8);
    putNumber(payload, m_staged.size(), 4);
    const Staged* previous = nullptr;
    for (const Staged& staged : m_staged) {
        const bool replace = replacing && staged.offset == 0;
        const bool shared = !replace && previous && previous->bytes == staged.bytes && previous->offset == staged.offset;
        putNumber(payload, staged.name.size(), 2);
        payload += staged.name;
        payload += static_cast<char>(replace ? kReplace : shared ? kSharedBytes : 0);
        putNumber(payload, staged.offset, 8);
        putNumber(payload, staged.offset + staged.bytes->size(), 8);
        if (!replace && !shared)
            payload += *staged.bytes;
        previous = replace ? nullptr : &staged;
    }
    std::string record;
    record.reserve(kRecordHeader + payload.size());
    putNumber(record, kRecordMagic, 4);
    putNumber(record, payload.size(), 4);
    putNumber(record, m_epoch, 8);
    putNumber(record, recordHash(m_epoch, payload.data(), payload.size()), 8);
    record += payload;
    return record;
}

bool SaveStore::appendRecord(const std::string& record)
{
    std::string path = pathOf(kJournalName);
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    int fd = SaveDisk::openForUpdate(path);
    if (fd < 0)
        return false;
    // A record that could not be written or flushed may still stand whole in the journal. The
    // journal's size stays, so that the next record takes its place: only what follows the last
    // record that went through is ever overwritten.
    bool ok = SaveDisk::writeAt(fd, path, m_journalSize, record) && SaveDisk::flush(fd, path);
    if (!SaveDisk::close(fd, path))
        ok = false;
    if (ok && !existed)
        ok = syncDirectory();
    if (ok)
        m_journalSize += record.size();
    return ok;
}

bool SaveStore::syncDirectory() const
{
    int fd = SaveDisk::openDirectory(m_directory);
    if (fd < 0)
        return false;
    bool ok = SaveDisk::flushDirectory(fd, m_directory);
    return SaveDisk::close(fd, m_directory) && ok;
}

void SaveStore::closeStaged()
{
    for (auto& staged : m_staged) {
        if (staged.fd >= 0)
            ::close(staged.fd);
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

void SaveStore::abort()
{
    closeStaged();
    removeStagedFiles();
    m_staged.clear();
    m_inTransaction = false;
}

bool SaveStore::failCommit(std::string_view why, const std::string& file)
{
    logLine("SaveStore: %.*s: %s; the previous save stays", static_cast<int>(why.size()), why.data(), std::strerror(errno));
    m_failedFile = file;
    abort();
    return false;
}

bool SaveStore::applyStaged()
{
    bool ok = true;
    for (auto& staged : m_staged) {
        std::string target = pathOf(staged.name);
        bool done;
        if (staged.replaced) {
            done = SaveDisk::rename(stagedPath(staged.name), target);
            staged.replaced = !done;
            m_namesChanged = true;
        } else {
            if (staged.fd < 0) {
                staged.fd = SaveDisk::openForUpdate(target);
                m_namesChanged = true;
            }
            const uint64_t size = staged.offset + staged.bytes->size();
            auto before = staged.fd >= 0 ? signatureOf(staged.fd) : std::nullopt;
            done = staged.fd >= 0 && before && SaveDisk::writeAt(staged.fd, target, staged.offset, *staged.bytes)
                && (static_cast<uint64_t>(before->size) <= size || SaveDisk::resize(staged.fd, target, size));
            if (staged.fd >= 0 && !SaveDisk::close(staged.fd, target))
                done = false;
            staged.fd = -1;
            m_unflushed.insert(staged.name);
        }
        auto signature = done ? signatureOf(target) : std::nullopt;
        if (signature) {
            m_written[staged.name] = Written { m_version, *signature };
        } else {
            logLine("SaveStore: cannot write %s: %s; the journal holds it for the next save", staged.name.c_str(), std::strerror(errno));
            m_written.erase(staged.name);
            if (ok)
                m_failedFile = staged.name;
            ok = false;
        }
    }
    return ok;
}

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
    uint64_t newBytes = 0;
    for (size_t i = 0; i < m_staged.size(); ++i) {
        if (i == 0 || m_staged[i].bytes != m_staged[i - 1].bytes)
            newBytes += m_staged[i].bytes->size();
    }
    const bool replacing = newBytes > m_largeSave;
    const uint64_t version = m_version + 1;
    if (replacing) {
        // The record starts the journal anew: what the journal held must be in the files first.
        if (!checkpoint() || !resetJournal())
            return failCommit("cannot flush the previous saves", kJournalName);
        for (auto& staged : m_staged) {
            staged.replaced = staged.offset == 0;
            if (staged.replaced && !writeReplacement(staged)) {
                staged.replaced = false;
                return failCommit("cannot write a file of the save", staged.name);
            }
            if (!staged.replaced && !openInPlace(staged))
                return failCommit("cannot write a file of the save", staged.name);
        }
        // The staged files are on disk; their names too before the record that replaces.
        if (!syncDirectory())
            return failCommit("cannot flush the save folder", kJournalName);
    } else {
        if (m_journalSize > 0 && m_journalSize + newBytes > m_journalLimit)
            checkpoint();
        for (auto& staged : m_staged) {
            if (!openInPlace(staged))
                return failCommit("cannot write a file of the save", staged.name);
        }
    }
    if (!appendRecord(recordOf(replacing))) {
        if (replacing) {
            // A replacing record that may stand whole must go before its staged files, or a
            // crash between the two would complete part of it; the journal holds nothing else.
            if (!resetJournal() || !syncDirectory()) {
                logLine("SaveStore: cannot clear the save journal; its save is left for the next start");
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
    m_version = version;
    bool ok = applyStaged();
    if (!ok)
        m_replayNeeded = true;
    closeStaged();
    m_staged.clear();
    m_inTransaction = false;
    if (ok && m_journalSize > m_journalLimit)
        checkpoint();
    return ok;
}

bool SaveStore::resetJournal()
{
    // Removed: should the removal not reach the disk, the journal comes back with records that
    // the flushed files already hold, and replaying them changes nothing. A new journal's name is
    // flushed with the directory, and that removal with it.
    std::string path = pathOf(kJournalName);
    if (::access(path.c_str(), F_OK) == 0 && !SaveDisk::remove(path))
        return false;
    m_journalSize = 0;
    m_epoch = randomNumber();
    return true;
}

bool SaveStore::checkpoint()
{
    if (m_journalSize == 0 && m_unflushed.empty() && !m_namesChanged)
        return true;
    for (auto it = m_unflushed.begin(); it != m_unflushed.end();) {
        std::string path = pathOf(*it);
        int fd = SaveDisk::openExisting(path);
        if (fd < 0 && errno != ENOENT)
            return false;
        if (fd >= 0) {
            bool ok = SaveDisk::flush(fd, path);
            if (!SaveDisk::close(fd, path) || !ok)
                return false;
        }
        it = m_unflushed.erase(it);
    }
    if (m_namesChanged) {
        if (!syncDirectory())
            return false;
        m_namesChanged = false;
    }
    return resetJournal();
}

bool SaveStore::applyPatch(const Patch& patch)
{
    std::string target = pathOf(patch.name);
    if (patch.flags & kReplace) {
        std::string staged = pathOf(stagedName(patch.name, patch.generation));
        if (::access(staged.c_str(), F_OK) != 0)
            return true; // replaced before the crash
        m_namesChanged = true;
        return SaveDisk::rename(staged, target);
    }
    struct stat info {};
    bool exists = ::lstat(target.c_str(), &info) == 0;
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
    bool ok = SaveDisk::writeAt(fd, target, patch.offset, patch.bytes) && SaveDisk::resize(fd, target, patch.size);
    if (!SaveDisk::close(fd, target))
        ok = false;
    m_unflushed.insert(std::string(patch.name));
    return ok;
}

bool SaveStore::completeEarlierJournal(const std::string& journal)
{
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
    if (lines.size() < 2 || lines.back() != kJournalEnd || std::sscanf(lines.front().c_str(), "save journal %16llx", &generation) != 1) {
        // Cut short while it was written: its save never committed.
        logLine("SaveStore: ignoring an incomplete save journal");
        return true;
    }
    int completed = 0;
    bool ok = true;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& name = lines[i];
        if (!isSaveFileName(name)) {
            logLine("SaveStore: ignoring a journal line that names no save file");
            continue;
        }
        std::string staged = pathOf(stagedName(name, generation));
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

bool SaveStore::replayJournal()
{
    std::string path = pathOf(kJournalName);
    m_written.clear();
    if (::access(path.c_str(), F_OK) != 0) {
        m_journalSize = 0;
        m_replayNeeded = false;
        return true;
    }
    auto journal = readWholeFile(path, kLargestFile + (64u << 20));
    if (!journal) {
        // It stays: the files may need it.
        logLine("SaveStore: cannot read the save journal: %s", std::strerror(errno));
        m_replayNeeded = true;
        return false;
    }
    bool ok = true;
    if (journal->starts_with(kJournalHeader)) {
        ok = completeEarlierJournal(*journal);
    } else {
        // Every whole record of the journal's number, in order; the first that is not whole ends it.
        std::string_view rest(*journal);
        uint64_t epoch = 0;
        int records = 0;
        while (ok && rest.size() >= kRecordHeader) {
            RecordReader header(rest.substr(0, kRecordHeader));
            uint64_t magic = header.number(4), length = header.number(4), number = header.number(8), hash = header.number(8);
            if (magic != kRecordMagic || length > rest.size() - kRecordHeader || (records > 0 && number != epoch))
                break;
            std::string_view payload = rest.substr(kRecordHeader, static_cast<size_t>(length));
            if (recordHash(number, payload.data(), payload.size()) != hash)
                break;
            epoch = number;
            RecordReader reader(payload);
            uint64_t generation = reader.number(8);
            uint64_t count = reader.number(4);
            std::vector<Patch> patches;
            const Patch* previous = nullptr;
            for (uint64_t i = 0; i < count && reader.ok(); ++i) {
                Patch patch;
                patch.name = reader.text(reader.number(2));
                patch.flags = static_cast<uint8_t>(reader.number(1));
                patch.offset = reader.number(8);
                patch.size = reader.number(8);
                patch.generation = generation;
                if (patch.size < patch.offset || patch.size > kLargestFile || !isSaveFileName(patch.name))
                    break;
                if (patch.flags & kSharedBytes) {
                    if (!previous || previous->offset != patch.offset || previous->size != patch.size)
                        break;
                    patch.bytes = previous->bytes;
                } else if (!(patch.flags & kReplace)) {
                    patch.bytes = reader.text(patch.size - patch.offset);
                }
                patches.push_back(patch);
                previous = (patch.flags & kReplace) ? nullptr : &patches.back();
            }
            if (!reader.ok() || patches.size() != count || !reader.atEnd())
                break; // a record we did not write
            for (const Patch& patch : patches)
                ok = applyPatch(patch) && ok;
            ++records;
            rest.remove_prefix(kRecordHeader + static_cast<size_t>(length));
        }
        if (records > 0)
            logLine("SaveStore: completed the last save from the save journal (%d records)", records);
    }
    if (!ok) {
        logLine("SaveStore: cannot complete the last save from the save journal: %s", std::strerror(errno));
        m_replayNeeded = true;
        return false;
    }
    m_journalSize = journal->size();
    m_replayNeeded = false;
    if (!checkpoint()) {
        logLine("SaveStore: cannot empty the save journal: %s", std::strerror(errno));
        m_replayNeeded = true;
        return false;
    }
    return true;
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
    bool removed = false;
    std::string journal = pathOf(kJournalName);
    if (::access(journal.c_str(), F_OK) == 0)
        removed = SaveDisk::remove(journal);
    removed = removeLeftovers() || removed;
    if (removed)
        syncDirectory();
    m_written.clear();
    m_unflushed.clear();
    m_namesChanged = false;
    m_journalSize = 0;
    m_epoch = randomNumber();
    m_replayNeeded = false;
}

void SaveStore::forgetWritten()
{
    m_written.clear();
}

void SaveStore::forget(const std::string& name)
{
    m_written.erase(name);
}

bool SaveStore::removeFile(const std::string& name)
{
    m_written.erase(name);
    std::string path = pathOf(name);
    return ::access(path.c_str(), F_OK) == 0 && SaveDisk::remove(path);
}

} // namespace qh
