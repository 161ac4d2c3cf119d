#!/usr/bin/env bash
# Makes the Japanese pictures in docs/screens/ (wall-ja.png, chat-ja.png) from the Release build:
# the Japanese tutorial demo, then japanese.script, with --lang ja. Run from anywhere.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
build="${QH_BUILD_DIR:-$root/build/release}"
work="$(mktemp -d "${TMPDIR:-/tmp}/quietholm-screens-ja.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export TZ=UTC
{ sed -e '$d' demos/tutorial-ja.txt; cat docs/screens/japanese.script; } > "$work/ja.script"
"$build/src/main/game/quietholm" --headless --lang ja --offline --now 1700000000 --data "$work/data" --script "$work/ja.script" 2>/dev/null
echo "docs/screens/: wall-ja.png and chat-ja.png made anew"
