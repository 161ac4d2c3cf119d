#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qh {

// Uniform 32-bit numbers. Injectable like Clock so that sampling decisions are testable.
class Random {
public:
    virtual ~Random() = default;
    virtual uint32_t next() = 0;
    // Uniform in [0, bound) without modulo bias; 0 when bound is 0.
    uint32_t uniform(uint32_t bound);

    static Random& current();
    // Installs random (not owned); nullptr restores the system generator.
    static void install(Random* random);
};

// Seeded from the operating system's entropy at first use.
class SystemRandom final : public Random {
public:
    SystemRandom();
    // The same seed gives the same numbers (headless runs that must repeat exactly).
    explicit SystemRandom(uint64_t seed);
    uint32_t next() override;

private:
    uint64_t m_state[2];
};

// Replays a fixed list of values, cycling; for tests.
class SequenceRandom final : public Random {
public:
    explicit SequenceRandom(std::vector<uint32_t> values)
        : m_values(std::move(values))
    {
    }
    uint32_t next() override;

private:
    std::vector<uint32_t> m_values;
    size_t m_position = 0;
};

} // namespace qh
