#!/usr/bin/env bash
# Builds the libFuzzer programs with clang in build/fuzz and runs each for SECONDS (default 60),
# from its seeds and the large seeds made at build time, with its input limit and dictionary.
# New inputs collect in build/fuzz/corpus/<name>; a crash is written to build/fuzz/crashes/.
#   scripts/fuzz.sh [SECONDS] [NAME...]      e.g. scripts/fuzz.sh 300 qh_fuzz_settings_store
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
"$root/scripts/install-deps.sh"
build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQH_FUZZ=ON -DQH_TESTS=OFF -DQH_BENCH=OFF
# Only the programs asked for, when some are named.
cmake --build "$build" ${1:+--target "$@"}
mkdir -p "$build/crashes"
status=0
while read -r name binary max_len seed_dirs dict; do
  if [ "$#" -gt 0 ] && [[ " $* " != *" $name "* ]]; then
    continue
  fi
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  echo "== $name: ${seconds} s, inputs up to $max_len bytes"
  args=(-max_len="$max_len" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096
        -artifact_prefix="$build/crashes/$name-" -print_final_stats=1)
  if [ -n "${dict:-}" ]; then
    args+=(-dict="$dict")
  fi
  "$binary" "${args[@]}" "$corpus" ${seed_dirs//,/ } || status=1
done < "$build/fuzzers.txt"
exit $status
