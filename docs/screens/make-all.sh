#!/usr/bin/env bash
# Makes every picture in docs/screens/ anew from the Release build: the game's scripts (with the
# local content server on its default port, 8765) and the screen tests. Run from anywhere.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
build="${QH_BUILD_DIR:-$root/build/release}"
game="$build/src/main/game/quietholm"
work="$(mktemp -d "${TMPDIR:-/tmp}/quietholm-screens.XXXXXX")"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$build/tools/content-server/quietholm-content-server" --root content/server --port 8765 > "$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do grep -q '^listening on' "$work/server.log" && break; sleep 0.1; done
export TZ=UTC

"$game" --headless --now 1700000000 --data "$work/start" --script docs/screens/startup.script 2>/dev/null
"$game" --headless --now 1700000000 --data "$work/progress" --script docs/screens/progress-text.script 2>/dev/null

# The tutorial with two pictures taken inside it, then the side screens (see side-screens.script).
{ sed -e '/^expect tutorial 9$/a wait 5.5\nscreenshot docs/screens/messages-tutorial-arrow.png' \
      -e '/^tap 568 484$/i wait 5' -e '/^tap 568 484$/a wait 0.15\nscreenshot docs/screens/progress-corner.png' \
      -e '$d' demos/tutorial.txt
  cat docs/screens/side-screens.script; } > "$work/side.script"
"$game" --headless --now 1700000000 --data "$work/side" --script "$work/side.script" 2>/dev/null

"$game" --headless --now 1700000000 --data "$work/second" --script demos/tutorial.txt 2>/dev/null
"$game" --headless --now 1700000046 --data "$work/second" --offline --script docs/screens/second-start.script 2>/dev/null

QH_SCREENS_OUT=docs/screens QH_SOURCE_DIR="$root" "$build/tests/scenes/qh_scenes_tests" \
  --gtest_filter='*Screen*' > "$work/tests.log" 2>&1 || { cat "$work/tests.log"; exit 1; }
docs/screens/report.sh > /dev/null
echo "docs/screens/: $(ls docs/screens/*.png | wc -l) pictures made anew"
