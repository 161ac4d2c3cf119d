#pragma once

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace qh::bench {

// One allocator policy for a whole benchmark run, chosen with --heap=steady (the default) or
// --heap=fresh. Left alone, glibc moves its mmap and trim thresholds as large blocks are freed,
// so the page faults a benchmark pays depend on which benchmarks ran before it.
//   steady: large blocks come from the heap and freed memory stays there, as in a long session;
//   fresh:  every large block is mapped anew and returned when freed, as at a first start;
//   system: glibc's own moving thresholds, for one benchmark per process.
class HeapPolicy {
public:
    // Applies the policy named on the command line and removes its flag; the policy's name.
    static const char* apply(int& argc, char** argv)
    {
        const char* policy = "steady";
        int kept = 1;
        for (int i = 1; i < argc; ++i) {
            if (std::strncmp(argv[i], "--heap=", 7) == 0)
                policy = argv[i] + 7;
            else
                argv[kept++] = argv[i];
        }
        argc = kept;
        if (std::strcmp(policy, "fresh") == 0) {
            mallopt(M_MMAP_THRESHOLD, 128 * 1024);
            mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        } else if (std::strcmp(policy, "steady") == 0) {
            mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024); // glibc's ceiling for this threshold
            mallopt(M_TRIM_THRESHOLD, INT_MAX);
        } else if (std::strcmp(policy, "system") != 0) {
            std::fprintf(stderr, "--heap wants steady, fresh or system, not %s\n", policy);
            std::exit(2);
        }
        return policy;
    }

    // A benchmark program's main: the policy first, then Google Benchmark with the other flags.
    static int runBenchmarks(int argc, char** argv)
    {
        benchmark::AddCustomContext("heap", apply(argc, argv));
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
};

} // namespace qh::bench
