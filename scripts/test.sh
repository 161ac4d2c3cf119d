#!/usr/bin/env bash
# Installs what is missing, builds the Release tree in build/release and runs every test.
# Extra arguments go to ctest (for example: scripts/test.sh -R Dictionary). QH_BUILD_TARGETS builds
# only those targets instead of everything.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${QH_BUILD_DIR:-$root/build/release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QH_BUILD_TYPE:-Release}" ${QH_CMAKE_ARGS:-}
cmake --build "$build" ${QH_BUILD_TARGETS:+--target $QH_BUILD_TARGETS}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
