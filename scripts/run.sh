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
    server_pid=""
    cleanup() {
      [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
      rm -rf "$data"
    }
    trap cleanup EXIT
    echo "Quietholm: the screens are not built yet; playing the sample story headless."
    echo
    # The local content server doubles as the analytics collector the game uploads to.
    server_log="$data/server.log"
    "$build/tools/content-server/quietholm-content-server" --root "$root/content/server" \
      > "$server_log" 2>&1 &
    server_pid=$!
    for _ in $(seq 50); do
      grep -q '^listening on' "$server_log" 2>/dev/null && break
      sleep 0.1
    done
    if ! grep -q '^listening on' "$server_log" 2>/dev/null; then
      echo "(the content server did not start; analytics uploads will be retried later)"
      server_pid=""
    fi
    "$build/src/main/story/quietholm-story" --content "$root/content" --data "$data" \
      --transcript --script "$root/tests/story/sample-walkthrough.txt" > "$data/out.txt" 2> "$data/engine.log"
    cat "$data/out.txt"
    if [ -n "$server_pid" ]; then
      echo
      echo "Analytics uploaded to the local collector during play: $(curl -s http://127.0.0.1:8765/stats || echo unavailable)"
    fi
    ;;
  *)
    echo "usage: scripts/run.sh [--gallery]" >&2
    exit 2
    ;;
esac
