/*
 * Turns the patches of a save into journal bytes and back. encode builds the payload first and
 * then puts a header before it, because the header holds the payload's length and hash. readAll
 * walks a journal from its start and tests each record from the outside in: header, hash, then the
 * fields through Reader. The first record that fails a test ends the walk, since the place of the
 * next one depends on its length.
 */
#include "engine/SaveJournalRecord.h"

#include <cstring>

namespace qh {

namespace {

// Magic, payload length, the journal's number, a hash of the number and the payload.
constexpr uint32_t kMagic = 0x56534851;
// The header takes 24 bytes, and the length stored in it counts the payload alone.
constexpr size_t kHeader = 4 + 4 + 8 + 8;

// A 64-bit hash eight bytes at a time; it tells a whole record from a torn one.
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
    // The size takes part because the tail below is filled up with zeros: without it, "ab" and
    // "ab" followed by a zero byte would hash alike.
    uint64_t h = seed ^ (size * k2);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        // Copied, since data + i need not be aligned for a 64-bit read.
        std::memcpy(&word, data + i, 8);
        word *= k1;
        word = (word << 31) | (word >> 33);
        h ^= word * k2;
        h = ((h << 27) | (h >> 37)) * 5 + 0x52dce729;
    }
    uint64_t tail = 0;
    // The 0 to 7 bytes left over: of 20 bytes the loop takes 16 and the tail the last 4.
    std::memcpy(&tail, data + i, size - i);
    h ^= mix(tail ^ k1);
    return mix(h);
}

// Lowest byte first, so 0x0102 in two bytes becomes 02 01. Higher bits are dropped, so the value
// must fit its width: a name's length in 2 bytes, the patch count and the payload's length in 4.
void putNumber(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Reads numbers and texts; a read past the end fails, and every later one too.
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : m_bytes(bytes)
    {
    }
    uint64_t number(int bytes)
    {
        if (!take(static_cast<size_t>(bytes)))
            return 0;
        uint64_t value = 0;
        // take() has already moved m_at past these bytes, so they are indexed back from it.
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<uint64_t>(static_cast<unsigned char>(m_bytes[m_at - static_cast<size_t>(bytes) + static_cast<size_t>(i)]))
                << (8 * i);
        return value;
    }
    std::string_view text(uint64_t length)
    {
        // Compared in 64 bits before the cast, which could cut a huge length down to one that fits
        // where size_t is narrower.
        if (length > m_bytes.size() || !take(static_cast<size_t>(length)))
            return {};
        return m_bytes.substr(m_at - static_cast<size_t>(length), static_cast<size_t>(length));
    }
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    bool take(size_t count)
    {
        // m_at never passes the size, so the subtraction cannot wrap. A failed read leaves m_at
        // where it was.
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

std::string SaveJournalRecord::encode(uint64_t epoch) const
{
    std::string payload;
    putNumber(payload, generation, 8);
    putNumber(payload, patches.size(), 4);
    for (const Patch& patch : patches) {
        putNumber(payload, patch.name.size(), 2);
        payload += patch.name;
        payload += static_cast<char>(patch.kind);
        putNumber(payload, patch.offset, 8);
        putNumber(payload, patch.size, 8);
        if (patch.kind == Kind::Bytes)
            payload += patch.bytes;
    }
    std::string record;
    record.reserve(kHeader + payload.size());
    putNumber(record, kMagic, 4);
    putNumber(record, payload.size(), 4);
    putNumber(record, epoch, 8);
    putNumber(record, recordHash(epoch, payload.data(), payload.size()), 8);
    record += payload;
    return record;
}

std::vector<SaveJournalRecord> SaveJournalRecord::readAll(std::string_view journal, uint64_t largestFile)
{
    std::vector<SaveJournalRecord> records;
    uint64_t epoch = 0;
    while (journal.size() >= kHeader) {
        Reader header(journal.substr(0, kHeader));
        uint64_t magic = header.number(4), length = header.number(4), number = header.number(8), hash = header.number(8);
        // The loop's condition keeps the subtraction from wrapping. The first record may have any
        // number; later ones must repeat it.
        if (magic != kMagic || length > journal.size() - kHeader || (!records.empty() && number != epoch))
            break;
        std::string_view payload = journal.substr(kHeader, static_cast<size_t>(length));
        if (recordHash(number, payload.data(), payload.size()) != hash)
            break;
        epoch = number;
        Reader reader(payload);
        SaveJournalRecord record;
        record.generation = reader.number(8);
        const uint64_t count = reader.number(4);
        // The count only bounds the loop and reserves no memory, so a huge one ends with the first
        // read past the payload.
        for (uint64_t i = 0; i < count && reader.ok(); ++i) {
            Patch patch;
            patch.name = reader.text(reader.number(2));
            uint64_t kind = reader.number(1);
            patch.offset = reader.number(8);
            patch.size = reader.number(8);
            // Leaving the loop here refuses the whole record, as fewer patches than count are then
            // stored. Testing size against offset also keeps size - offset below from wrapping.
            if (kind > static_cast<uint64_t>(Kind::Replace) || patch.size < patch.offset || patch.size > largestFile)
                break;
            patch.kind = static_cast<Kind>(kind);
            if (patch.kind == Kind::SameBytes) {
                const Patch* previous = record.patches.empty() ? nullptr : &record.patches.back();
                if (!previous || previous->kind == Kind::Replace || previous->offset != patch.offset || previous->size != patch.size)
                    break;
                // The previous patch may itself be SameBytes: its bytes were filled in here, so a
                // chain works.
                patch.bytes = previous->bytes;
            } else if (patch.kind == Kind::Bytes) {
                patch.bytes = reader.text(patch.size - patch.offset);
            }
            record.patches.push_back(patch);
        }
        // Not one we wrote.
        if (!reader.ok() || record.patches.size() != count || !reader.atEnd())
            break;
        records.push_back(std::move(record));
        journal.remove_prefix(kHeader + static_cast<size_t>(length));
    }
    return records;
}

} // namespace qh
