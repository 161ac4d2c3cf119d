#!/usr/bin/env python3
"""Runs qh_json_bench and prints each of our figures as a ratio to its baseline from the same run.

Usage: bench/json/ratios.py path/to/qh_json_bench [repetitions]
A ratio above 1.0 means ours is faster than the baseline.
"""
import json
import subprocess
import sys

PAIRS = [
    ("reader to node tree vs RapidJSON Document::Parse", "BM_Reader_Ours_RawText", "BM_Reader_RapidJson_EscapedText", 1.0),
    ("reader on the escaped text vs RapidJSON", "BM_Reader_Ours_EscapedText", "BM_Reader_RapidJson_EscapedText", None),
    ("JSONObjectWithString vs picojson::parse", "BM_ToObjects_JSONObjectWithString_RawText", "BM_ToObjects_Picojson_EscapedText", 1.5),
    ("outputDictionary vs RapidJSON Writer", "BM_Writer_OutputDictionary", "BM_Writer_RapidJson", 1.0),
]


def main():
    binary = sys.argv[1]
    repetitions = sys.argv[2] if len(sys.argv) > 2 else "7"
    output = subprocess.run(
        [binary, "--benchmark_format=json", f"--benchmark_repetitions={repetitions}", "--benchmark_report_aggregates_only=true"],
        check=True, capture_output=True, text=True).stdout
    medians = {}
    for run in json.loads(output)["benchmarks"]:
        if run.get("aggregate_name") == "median":
            medians[run["run_name"]] = run["real_time"]
    failed = False
    for label, ours, baseline, target in PAIRS:
        ratio = medians[baseline] / medians[ours]
        verdict = "" if target is None else ("  (target %.1fx: %s)" % (target, "met" if ratio >= target else "MISSED"))
        failed |= target is not None and ratio < target
        print("%-50s %8.0f us vs %8.0f us  = %.2fx%s" % (label, medians[ours], medians[baseline], ratio, verdict))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
