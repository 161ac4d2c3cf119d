/*
 * Draws 32-bit numbers from a seeded generator or a replayed list and scales them to a bound
 * through next(). One process-wide pointer selects the generator, with null meaning a shared
 * SystemRandom.
 */
#include "platform/core/Random.h"

#include <random>

namespace qh {

namespace {
Random*& installed()
{
    static Random* random = nullptr;
    return random;
}
} // namespace

uint32_t Random::uniform(uint32_t bound)
{
    if (bound == 0)
        return 0;
    // Lemire's rejection keeps every value equally likely.
    uint64_t product = static_cast<uint64_t>(next()) * bound;
    uint32_t low = static_cast<uint32_t>(product);
    if (low < bound) {
        // Unsigned negation makes this 2^32 mod bound. For bound 6 it is 4, so low halves 0 to 3
        // are redrawn: next() returning 0x80000000 gives low 0 and is rejected. The threshold is
        // below bound, so the division can be skipped when low is not.
        uint32_t threshold = static_cast<uint32_t>(-bound) % bound;
        while (low < threshold) {
            product = static_cast<uint64_t>(next()) * bound;
            low = static_cast<uint32_t>(product);
        }
    }
    return static_cast<uint32_t>(product >> 32);
}

Random& Random::current()
{
    static SystemRandom system;
    Random* random = installed();
    return random ? *random : system;
}

void Random::install(Random* random)
{
    installed() = random;
}

SystemRandom::SystemRandom()
{
    std::random_device device;
    m_state[0] = (static_cast<uint64_t>(device()) << 32) | device();
    // The forced low bit rules out an all-zero state, from which this generator would return 0
    // forever.
    m_state[1] = (static_cast<uint64_t>(device()) << 32) | device() | 1;
}

SystemRandom::SystemRandom(uint64_t seed)
{
    // splitmix64 spreads any seed, 0 included, over both words of the state.
    auto mix = [&seed] {
        // The seed is captured by reference, so the second call continues from the advanced value
        // and yields a different word.
        uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    m_state[0] = mix();
    m_state[1] = mix() | 1;
}

uint32_t SystemRandom::next()
{
    // xorshift128+
    uint64_t s1 = m_state[0];
    const uint64_t s0 = m_state[1];
    m_state[0] = s0;
    s1 ^= s1 << 23;
    m_state[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
    // The upper half of the sum is returned because the lowest bits of xorshift128+ are weaker.
    return static_cast<uint32_t>((m_state[1] + s0) >> 32);
}

uint32_t SequenceRandom::next()
{
    // This also keeps the modulo below from dividing by zero.
    if (m_values.empty())
        return 0;
    uint32_t value = m_values[m_position];
    m_position = (m_position + 1) % m_values.size();
    return value;
}

} // namespace qh
