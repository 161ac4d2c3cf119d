#pragma once

#include "engine/SaveJournal.h"
#include "engine/SaveJournalRecord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

// The save files on disk: scrambling with the build key, whole-file reads, and a save that
// changes several files (each with its backup) together: a crash at any instant leaves either the
// whole old save or the whole new one.
//
// A save goes through the journal ("save.journal"). A small save (the usual one: a delivery, an
// answer) appends one record with the bytes that changed, from the first changed byte of each
// file to its end, flushes it, and then writes those bytes into the files in place, without
// flushing them: the record is the save. The files are flushed, and the journal emptied, once it
// has grown past its limit (a checkpoint). A large save writes each file whole beside its target,
// flushes them, and commits their replacement with a record that starts the journal anew. At the
// next start the journal is replayed, which gives every file exactly the bytes of the last whole
// record, whatever part of the writing a crash cut short.
class SaveStore {
public:
    static constexpr const char* kJournalName = SaveJournal::kName;
    static constexpr const char* kStagedSuffix = ".new";
    static constexpr const char* kBackupSuffix = ".bak";

    // directory is the writable directory, ending with "/".
    explicit SaveStore(std::string directory);
    ~SaveStore();
    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;

    const std::string& directory() const { return m_directory; }
    std::string pathOf(std::string_view name) const { return m_directory + std::string(name); }

    // XORs byte i with key byte ((offset + i) mod 28), in place: the bytes that stand at offset
    // in a file. Applying it twice restores the bytes.
    static void scramble(std::string& bytes, uint64_t offset = 0);
    // The unscrambled bytes of a file; nullopt when it cannot be read or is empty.
    static std::optional<std::string> readScrambled(const std::string& path);
    // Replaces one file atomically with the scrambled bytes of plain (outside any save).
    static bool writeScrambled(const std::string& path, std::string_view plain);

    // The name a save with this number stages name under, and the text of an earlier build's
    // journal (both fixed formats, used again at recovery).
    static std::string stagedName(std::string_view name, uint64_t generation);
    static std::string journalText(uint64_t generation, const std::vector<std::string>& names);

    // --- one save: begin, stage the files that changed, commit
    void begin();
    bool inTransaction() const { return m_inTransaction; }
    // The version under which name and its backup were last written together, when both are
    // still exactly as written; 0 when that is not known (never written by this store, changed or
    // removed since, or a save that failed).
    uint64_t versionOf(const std::string& name) const;
    // Stages name and its backup: from offset on they hold plain (unscrambled here) and end after
    // it; the bytes before offset stay. offset may be above 0 only while versionOf(name) is the
    // version whose bytes the caller built on. False (nothing of the save is applied) when a file
    // cannot be written.
    bool stageWithBackup(const std::string& name, uint64_t offset, std::string plain);
    // Applies every staged file together. False when the save could not be made; the files then
    // hold the previous save, and failedFile() names the file that failed.
    //
    // A file of the save that stands but cannot be read and written in place (another user's, a
    // directory, a pipe or device) is written whole beside it and renamed over it (a directory is
    // moved aside first); a backup that cannot be replaced either is skipped. A save that fails
    // is told to the player once, naming the folder, until a save succeeds again. Once the
    // save's record is flushed the save is made: a file operation that fails after it only
    // leaves the journal to complete the files, and the commit still succeeds.
    bool commit();
    const std::string& failedFile() const { return m_failedFile; }
    // The tag of the dialog that tells the player a save failed.
    static constexpr int kSaveFailedDialogTag = 100117;
    // The version the last successful commit gave its files.
    uint64_t committedVersion() const { return m_version; }
    // Drops the staged files; the files on disk stay as they were.
    void abort();

    // Makes every committed save durable in the files themselves and empties the journal. Runs
    // before the save files are written or removed in any other way. False when that failed; the
    // journal then still holds what the files need.
    bool checkpoint();
    // The journal's size past which a save ends with a checkpoint.
    static constexpr uint64_t kJournalLimitBytes = 2u << 20;
    void setJournalLimit(uint64_t bytes) { m_journalLimit = bytes; }
    // The new bytes past which a save writes its files whole beside them instead of through the
    // journal: through it they would be written twice and flushed soon after anyway.
    static constexpr uint64_t kLargeSaveBytes = kJournalLimitBytes / 2;
    void setLargeSave(uint64_t bytes) { m_largeSave = bytes; }

    // At start, before the files are read: completes a save whose writing was cut short, then
    // empties the journal. Staged and temporary leftovers are removed by the first save.
    void recover();
    // Removes the journal and every staged or temporary save file, without completing anything.
    void discardInterruptedSave();
    // Forgets what was written, so the next save writes every file whole (after files were
    // written or deleted by other means).
    void forgetWritten();
    void forget(const std::string& name);
    // Removes a file of the directory and forgets it; true when it existed.
    bool removeFile(const std::string& name);

private:
    struct Signature {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = -1;
        int64_t modified = 0;
        bool operator==(const Signature&) const = default;
    };
    struct Written {
        uint64_t version = 0;
        Signature signature;
    };
    // One file of the save: its bytes from offset on (scrambled), shared with its backup.
    struct Staged {
        std::string name;
        uint64_t offset = 0;
        std::shared_ptr<const std::string> bytes;
        // Open for writing in place (an existing file of a small save), or -1.
        int fd = -1;
        // Written whole beside the target (a large save, or a file that cannot be used in place).
        bool replaced = false;
        // Why the file there cannot be written in place, or null.
        const char* unusable = nullptr;
    };

    std::optional<Signature> signatureOf(const std::string& path) const;
    std::optional<Signature> signatureOf(int fd) const;
    std::string stagedPath(std::string_view name) const { return pathOf(stagedName(name, m_generation)); }
    bool openInPlace(Staged& staged);
    bool writeReplacement(const Staged& staged);
    std::string recordOf(bool replacing) const;
    bool applyStaged();
    // Removes staged and temporary files of saves that never committed; true when there were any.
    bool removeLeftovers();
    bool failCommit(std::string_view why, const std::string& file);
    // Why the file at name cannot be read and written in place, or null (also when it is missing).
    const char* unusableReason(const std::string& name) const;
    void tellPlayer(const std::string& file, int error);
    void closeStaged();
    void removeStagedFiles();
    // Brings every file to the journal's last whole record; what the files hold is then unknown
    // to the next save. True when there was nothing to do or it all went through.
    bool replayJournal();

    std::string m_directory;
    bool m_inTransaction = false;
    uint64_t m_generation = 0;
    uint64_t m_saves = 0;
    uint64_t m_version = 0;
    bool m_leftoversRemoved = false;
    std::vector<Staged> m_staged;
    std::string m_failedFile;
    bool m_playerTold = false;
    std::map<std::string, Written, std::less<>> m_written;

    SaveJournal m_journal;
    uint64_t m_journalLimit = kJournalLimitBytes;
    uint64_t m_largeSave = kLargeSaveBytes;
    // A commit whose files were not all written: the journal has to be replayed first.
    bool m_replayNeeded = false;
};

} // namespace qh
