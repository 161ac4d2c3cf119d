#pragma once

#include "engine/SaveJournalRecord.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace qh {

// The journal of the save files ("save.journal"): the whole records of the saves since the files
// were last flushed, in order. A flushed record is what makes a save; replaying the journal gives
// every file exactly the bytes of the last whole record, whatever part of writing them a crash
// cut short. Emptied (removed) at a checkpoint, once the files it continues are flushed.
class SaveJournal {
public:
    static constexpr const char* kName = "save.journal";
    // The journal of earlier builds: a text naming staged files, still completed at replay.
    static constexpr const char* kEarlierHeader = "save journal";
    static constexpr const char* kEarlierEnd = "end";

    // directory ends with "/".
    explicit SaveJournal(std::string directory);

    uint64_t size() const { return m_size; }
    // The number the records of this journal carry; a new one each time it is emptied.
    uint64_t number() const { return m_number; }
    // Appends a record and flushes it. On failure it may still stand whole; the journal keeps its
    // size, so the next record takes its place and only what follows the last record that went
    // through is ever overwritten.
    bool append(const std::string& record);
    // A file written in place since the last checkpoint, or a name created, renamed or removed.
    void written(std::string name) { m_unflushed.insert(std::move(name)); }
    void namesChanged() { m_namesChanged = true; }
    // Flushes what was written since, and the directory, then empties the journal.
    bool checkpoint();
    // Empties the journal now.
    bool reset();
    // Brings every file the journal names to its last whole record, then checkpoints. True when
    // there was nothing to do or it all went through.
    bool replay();
    // Removes the journal without replaying it; true when there was one.
    bool discard();
    // Names a journal may name: plain save file names of this directory.
    static bool isSaveFileName(std::string_view name);

private:
    std::string pathOf(std::string_view name) const { return m_directory + std::string(name); }
    bool applyPatch(const SaveJournalRecord::Patch& patch, uint64_t generation);
    bool completeEarlierJournal(const std::string& text);

    std::string m_directory;
    uint64_t m_size = 0;
    uint64_t m_number = 0;
    std::set<std::string> m_unflushed;
    bool m_namesChanged = false;
};

} // namespace qh
