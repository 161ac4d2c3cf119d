#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace qh {

// Finds a member name among a fixed set of keys with one comparison in the usual case: the
// names are bucketed by length and their first and last bytes. Built once per key set.
class KeyIndex {
public:
    explicit KeyIndex(const std::vector<std::string_view>& names)
    {
        for (int value = 0; value < static_cast<int>(names.size()); ++value)
            m_candidates.push_back({ names[static_cast<size_t>(value)], value, bucketOf(names[static_cast<size_t>(value)]) });
        std::stable_sort(m_candidates.begin(), m_candidates.end(), [](const Candidate& a, const Candidate& b) { return a.bucket < b.bucket; });
        size_t next = 0;
        for (size_t bucket = 0; bucket <= kBuckets; ++bucket) {
            while (next < m_candidates.size() && m_candidates[next].bucket < bucket)
                ++next;
            m_start[bucket] = static_cast<uint16_t>(next);
        }
    }

    // The position of name in the list given at construction, or -1.
    int find(std::string_view name) const
    {
        size_t bucket = bucketOf(name);
        for (size_t i = m_start[bucket]; i < m_start[bucket + 1]; ++i) {
            const Candidate& candidate = m_candidates[i];
            if (candidate.name.size() == name.size() && sameBytes(candidate.name.data(), name.data(), name.size()))
                return candidate.value;
        }
        return -1;
    }

private:
    static constexpr size_t kBuckets = 256;

    struct Candidate {
        std::string_view name;
        int value;
        size_t bucket;
    };

    static size_t bucketOf(std::string_view name)
    {
        if (name.empty())
            return 0;
        unsigned hash = static_cast<unsigned>(name.size()) * 131u + static_cast<unsigned char>(name.front()) * 31u
            + static_cast<unsigned char>(name.back());
        return hash & (kBuckets - 1);
    }

    // Key names are short: two overlapping word loads compare them without a library call.
    static bool sameBytes(const char* a, const char* b, size_t n)
    {
        if (n > 16)
            return std::memcmp(a, b, n) == 0;
        if (n >= 8)
            return load<uint64_t>(a) == load<uint64_t>(b) && load<uint64_t>(a + n - 8) == load<uint64_t>(b + n - 8);
        if (n >= 4)
            return load<uint32_t>(a) == load<uint32_t>(b) && load<uint32_t>(a + n - 4) == load<uint32_t>(b + n - 4);
        for (size_t i = 0; i < n; ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }

    template<typename Word>
    static Word load(const char* bytes)
    {
        Word word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    }

    std::vector<Candidate> m_candidates;
    std::array<uint16_t, kBuckets + 1> m_start {};
};

} // namespace qh
