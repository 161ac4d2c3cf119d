#!/usr/bin/env bash
# Installs what is missing, builds the Release tree and runs the game.
#
# The game's screens are not built yet. Until they are, this plays the sample story in the
# headless story player on a virtual clock and prints what arrives, as the player would see it.
#   scripts/run.sh             play the sample story (about an hour of story time) in seconds
#   scripts/run.sh --gallery   open the 2D engine's widget gallery in a window
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${QH_BUILD_DIR:-$root/build/release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" > /dev/null

case "${1:-}" in
  --gallery)
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      out="$root/build/gallery-shots"
      echo "No display found: writing the gallery pages as PNG files to $out"
      exec "$build/src/main/gallery/quietholm-gallery" --screenshot "$out"
    fi
    exec "$build/src/main/gallery/quietholm-gallery"
    ;;
  "")
    data="$(mktemp -d "${TMPDIR:-/tmp}/quietholm-play.XXXXXX")"
    trap 'rm -rf "$data"' EXIT
    echo "Quietholm: the screens are not built yet; playing the sample story headless."
    echo "Save files go to $data (removed afterwards)."
    echo
    "$build/src/main/story/quietholm-story" --content "$root/content" --data "$data" \
      --transcript --script "$root/tests/story/sample-walkthrough.txt" > "$data/out.txt"
    grep '^\[+' "$data/out.txt" || true
    ;;
  *)
    echo "usage: scripts/run.sh [--gallery]" >&2
    exit 2
    ;;
esac
