#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

// The save files on disk: scrambling with the build key, whole-file reads, and a save that
// replaces several files together. A story save touches the profile, every character file and
// their backups; staged files are written beside their targets and a small journal commits them,
// so a crash at any instant leaves either the whole old save or the whole new one. Files whose
// bytes would not change are not rewritten.
class SaveStore {
public:
    static constexpr const char* kJournalName = "save.journal";
    static constexpr const char* kStagedSuffix = ".new";
    static constexpr const char* kJournalHeader = "save journal";
    static constexpr const char* kJournalEnd = "end";
    static constexpr const char* kBackupSuffix = ".bak";

    // directory is the writable directory, ending with "/".
    explicit SaveStore(std::string directory);

    const std::string& directory() const { return m_directory; }
    std::string pathOf(std::string_view name) const { return m_directory + std::string(name); }

    // XORs byte i with key byte (i mod 28), in place; applying it twice restores the bytes.
    static void scramble(std::string& bytes);
    // The unscrambled bytes of a file; nullopt when it cannot be read or is empty.
    static std::optional<std::string> readScrambled(const std::string& path);
    // Replaces one file atomically with the scrambled bytes of plain.
    static bool writeScrambled(const std::string& path, std::string_view plain);

    // The name a save with this number stages name under, and its journal's text (both fixed
    // formats, used again at recovery).
    static std::string stagedName(std::string_view name, uint64_t generation);
    static std::string journalText(uint64_t generation, const std::vector<std::string>& names);

    // Starts collecting the files of one save.
    void begin();
    bool inTransaction() const { return m_inTransaction; }
    // Writes name's new bytes beside it, ready for commit; a file whose bytes would not change
    // is left alone. False (nothing of the save is applied) when the file cannot be written.
    bool stage(const std::string& name, std::string plain);
    // Stages name + ".bak" for every file staged or left alone so far, with the same bytes.
    bool stageBackups();
    // Stages name and its backup with the same bytes, scrambled once.
    bool stageWithBackup(const std::string& name, std::string plain);
    // Replaces every staged file together. False when the save could not be committed; the
    // files then hold the previous save (or the new one, completed at the next start), and
    // failedFile() names the file that failed. The journal is left in place; once its files are
    // in place it names nothing left to do.
    bool commit();
    const std::string& failedFile() const { return m_failedFile; }
    // Drops the staged files; the files on disk stay as they were.
    void abort();

    // Completes a save whose commit was cut short; staged and temporary files of saves that
    // never committed are removed before the next save begins. Run before reading the files.
    void recover();
    // Completes a save whose commit was cut short (the journal names staged files still there);
    // true when there was one. Cheap when there is nothing to do.
    bool completeInterruptedSave();
    // Removes the journal and every staged or temporary save file, without completing anything.
    void discardInterruptedSave();
    // Forgets what was written, so the next save writes every file (after files were deleted).
    void forgetWritten();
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
    using Text = std::shared_ptr<const std::string>;
    struct Written {
        Text plain;
        Signature signature;
    };
    struct Staged {
        std::string name;
        Text plain;
        bool written = false;
    };

    std::optional<Signature> signatureOf(const std::string& path) const;
    std::string stagedPath(std::string_view name) const { return pathOf(stagedName(name, m_generation)); }
    bool isUnchanged(const std::string& name, std::string_view plain) const;
    bool writeStaged(const std::string& name, std::string_view scrambled);
    void dropStaged(const std::string& name);
    bool writeJournal(const std::string& path, std::string_view text) const;
    bool syncDirectory() const;
    // Ends a commit that failed before its journal was safely written: false.
    bool failCommit(std::string_view why);
    void removeStagedFiles();

    std::string m_directory;
    bool m_inTransaction = false;
    uint64_t m_generation = 0;
    uint64_t m_saves = 0;
    bool m_leftoversRemoved = false;
    std::vector<Staged> m_staged;
    std::string m_failedFile;
    std::map<std::string, Written, std::less<>> m_written;
};

} // namespace qh
