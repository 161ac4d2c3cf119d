#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qh {

// Finds a member name among a fixed set of keys with one comparison in the usual case: the
// names are bucketed by length and their first and last bytes. Built once per key set.
class KeyIndex {
public:
    explicit KeyIndex(const std::vector<std::string_view>& names)
    {
        int value = 0;
        for (std::string_view name : names)
            m_buckets[bucketOf(name)].push_back({ name, value++ });
    }

    // The position of name in the list given at construction, or -1.
    int find(std::string_view name) const
    {
        for (const auto& candidate : m_buckets[bucketOf(name)]) {
            if (candidate.name == name)
                return candidate.value;
        }
        return -1;
    }

private:
    struct Candidate {
        std::string_view name;
        int value;
    };
    static size_t bucketOf(std::string_view name)
    {
        if (name.empty())
            return 0;
        unsigned hash = static_cast<unsigned>(name.size()) * 131u + static_cast<unsigned char>(name.front()) * 31u
            + static_cast<unsigned char>(name.back());
        return hash & 255u;
    }
    std::array<std::vector<Candidate>, 256> m_buckets;
};

} // namespace qh
