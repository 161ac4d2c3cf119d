#pragma once

// Ratios measured in one run: both sides of a pair run back to back in each round, taking turns
// at going first, so that neither side always meets a warmer cache or heap; the median ratio and
// its range over the rounds are reported.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace qh::bench {

inline double seconds(const std::function<void()>& step)
{
    auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One round per benchmark iteration; each side returns its time in seconds. Counters: ratio
// (median), ratio_min, ratio_max, and each side's median and range in milliseconds.
inline void interleave(benchmark::State& state, const std::function<double()>& baseline, const std::function<double()>& measured)
{
    std::vector<double> ratios, baselines, measures;
    bool baselineFirst = true;
    for (auto _ : state) {
        double b = 0, m = 0;
        if (baselineFirst) {
            b = baseline();
            m = measured();
        } else {
            m = measured();
            b = baseline();
        }
        baselineFirst = !baselineFirst;
        ratios.push_back(m / b);
        baselines.push_back(b * 1000);
        measures.push_back(m * 1000);
    }
    if (ratios.empty())
        return;
    state.counters["ratio"] = medianOf(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["baseline_ms"] = medianOf(baselines);
    state.counters["baseline_min_ms"] = *std::min_element(baselines.begin(), baselines.end());
    state.counters["baseline_max_ms"] = *std::max_element(baselines.begin(), baselines.end());
    state.counters["measured_ms"] = medianOf(measures);
    state.counters["measured_min_ms"] = *std::min_element(measures.begin(), measures.end());
    state.counters["measured_max_ms"] = *std::max_element(measures.begin(), measures.end());
}

} // namespace qh::bench
