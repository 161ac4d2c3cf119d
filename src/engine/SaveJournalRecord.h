#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

// One record of the save journal: the files of one save, each as its bytes from an offset to its
// new end, or as the staged file of that save that replaces it. The record carries a hash of
// itself and the journal's number, so that a record cut short, or one left over from before the
// journal was last emptied, is never taken for a whole one.
class SaveJournalRecord {
public:
    enum class Kind : uint8_t {
        Bytes = 0,
        // The bytes of the patch before (a file's backup).
        SameBytes = 1,
        // The staged file of the record's save replaces the file.
        Replace = 2,
    };
    struct Patch {
        std::string_view name;
        Kind kind = Kind::Bytes;
        uint64_t offset = 0;
        // The file's size after the patch.
        uint64_t size = 0;
        // The file's bytes from offset on (Bytes and SameBytes).
        std::string_view bytes;
    };

    // The save's number, which names its staged files.
    uint64_t generation = 0;
    std::vector<Patch> patches;

    // The record's bytes in a journal of number epoch.
    std::string encode(uint64_t epoch) const;
    // The whole records at the start of journal, all of the first one's number, in order; reading
    // stops at the first that is not whole. Patches refer into journal; none is larger than
    // largestFile.
    static std::vector<SaveJournalRecord> readAll(std::string_view journal, uint64_t largestFile);
};

} // namespace qh
