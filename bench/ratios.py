#!/usr/bin/env python3
"""Runs a Google Benchmark program and prints each of our figures as a ratio to its baseline.

Usage: bench/ratios.py json|text PROGRAM [--repetitions N] [--cpu C] [--min-time S]

Two ways of running, both pinned to one core with taskset:
  per-process  every benchmark in a process of its own with glibc's allocator left alone, one
               run of each per round, the order shuffled every round: no benchmark inherits
               the heap another left behind;
  steady/fresh all benchmarks in one process, repetitions randomly interleaved, under one fixed
               allocator policy (the program's --heap flag): freed memory kept, or every large
               block mapped anew.
Each figure is the median over rounds with its range (lowest to highest); a ratio's range comes
from the rounds paired one by one. For json a ratio above 1 means ours is faster; for text it
says how many times the flat advance table's time a layout takes.
"""
import argparse
import json
import random
import statistics
import subprocess
import sys

# (label, ours, baseline, target or None). For "json" a ratio is how many times faster ours is
# (target: at least); for "text" it is how many times the baseline's time ours takes (target: at
# most), since no layout can beat summing advances from a table.
PAIRS = {
    "json": [
        ("reader vs RapidJSON Parse (copying)", "BM_Reader_Ours_RawText", "BM_Reader_RapidJson_EscapedText", 1.0),
        ("reader vs RapidJSON ParseInsitu", "BM_Reader_Ours_RawText", "BM_Reader_RapidJson_InSitu_EscapedText", None),
        ("reader vs simdjson DOM", "BM_Reader_Ours_RawText", "BM_Reader_Simdjson_EscapedText", None),
        ("reader on escaped text vs RapidJSON ParseInsitu", "BM_Reader_Ours_EscapedText", "BM_Reader_RapidJson_InSitu_EscapedText", None),
        ("JSONObjectWithString vs picojson::parse", "BM_ToObjects_JSONObjectWithString_RawText", "BM_ToObjects_Picojson_EscapedText", 1.5),
        ("outputDictionary vs RapidJSON Writer", "BM_Writer_OutputDictionary", "BM_Writer_RapidJson", 1.2),
    ],
    "text": [
        ("warm layout (a layout cache hit) vs flat advance table", "BM_LayoutWarm", "BM_FlatAdvanceTable", None),
        ("uncached layout vs flat advance table", "BM_LayoutUncached", "BM_FlatAdvanceTable", 30.0),
        ("cold layout (empty caches) vs flat advance table", "BM_LayoutCold", "BM_FlatAdvanceTable", None),
    ],
}
SLOWDOWN_SUITES = {"text"}
TO_MICROSECONDS = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def run(program, cpu, args):
    command = ["taskset", "-c", str(cpu), program, "--benchmark_format=json"] + args
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return json.loads(out)["benchmarks"]


def per_process(program, names, cpu, rounds, min_time):
    times = {name: [] for name in names}
    for _ in range(rounds):
        order = list(names)
        random.shuffle(order)
        for name in order:
            runs = run(program, cpu, ["--heap=system", f"--benchmark_filter=^{name}$", f"--benchmark_min_time={min_time}"])
            times[name].append(runs[0]["real_time"] * TO_MICROSECONDS[runs[0]["time_unit"]])
    return times


def interleaved(program, names, cpu, rounds, min_time, heap):
    pattern = "^(" + "|".join(names) + ")$"
    runs = run(program, cpu, [f"--heap={heap}", f"--benchmark_filter={pattern}", f"--benchmark_repetitions={rounds}",
                              "--benchmark_enable_random_interleaving=true", f"--benchmark_min_time={min_time}"])
    times = {name: [None] * rounds for name in names}
    for entry in runs:
        if entry.get("run_type") == "iteration":
            times[entry["run_name"]][entry["repetition_index"]] = entry["real_time"] * TO_MICROSECONDS[entry["time_unit"]]
    return times


def report(title, pairs, times, slowdown):
    print(f"== {title}")
    missed = False
    for label, ours, baseline, target in pairs:
        a, b = times[ours], times[baseline]
        ratios = [y / x for x, y in zip(a, b)]
        ratio = statistics.median(b) / statistics.median(a)
        line = "%-56s %9.1f us [%.1f-%.1f] vs %9.1f us [%.1f-%.1f]" % (label, statistics.median(a), min(a), max(a),
                                                                      statistics.median(b), min(b), max(b))
        if slowdown:
            factor = 1 / ratio
            line += "  = %.1fx the baseline [%.1f-%.1f]" % (factor, 1 / max(ratios), 1 / min(ratios))
            if target is not None:
                line += "  (target <= %.0fx: %s)" % (target, "met" if factor <= target else "MISSED")
                missed |= factor > target
        else:
            line += "  = %.2fx [%.2f-%.2f]" % (ratio, min(ratios), max(ratios))
            if target is not None:
                line += "  (target %.1fx: %s)" % (target, "met" if ratio >= target else "MISSED")
                missed |= ratio < target
        print(line)
    return missed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("suite", choices=sorted(PAIRS))
    parser.add_argument("program")
    parser.add_argument("--repetitions", type=int, default=9)
    parser.add_argument("--cpu", type=int, default=0)
    parser.add_argument("--min-time", type=float, default=0.5)
    parser.add_argument("--modes", default="per-process,steady,fresh")
    options = parser.parse_args()
    pairs = PAIRS[options.suite]
    names = sorted({name for _, ours, baseline, _ in pairs for name in (ours, baseline)})
    missed = False
    for mode in options.modes.split(","):
        if mode == "per-process":
            times = per_process(options.program, names, options.cpu, options.repetitions, options.min_time)
            title = "one benchmark per process, glibc allocator as it is, %d shuffled rounds, cpu %d" % (options.repetitions, options.cpu)
        else:
            times = interleaved(options.program, names, options.cpu, options.repetitions, options.min_time, mode)
            title = "one process, --heap=%s, %d randomly interleaved repetitions, cpu %d" % (mode, options.repetitions, options.cpu)
        missed |= report(title, pairs, times, options.suite in SLOWDOWN_SUITES)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
