#!/usr/bin/env bash
# The README's run command as a newcomer meets it: in a window (on an X server of our own) it
# opens the game, which draws the disclaimer; without a display it writes the screenshots it
# promises. Uses the tree scripts/run.sh builds (build/release unless QH_BUILD_DIR says otherwise).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/quietholm-smoke.XXXXXX")"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# In a window: the first screens, the disclaimer's text on screen, a picture of it, then quit.
cat > "$work/script" <<SCRIPT
wait 6
expect screen other
expect text This application simulates a social networking website.
screenshot $work/window-disclaimer.png
quit
SCRIPT
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1024x1100x24 -nolisten tcp -noreset 2>/dev/null &
xvfb_pid=$!
read -r -t 10 display <&"$fd" || { echo "smoke: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$display" SDL_VIDEODRIVER=x11 "$root/scripts/run.sh" --data "$work/data" --script "$work/script"
[ -s "$work/window-disclaimer.png" ] || { echo "smoke: the window drew no picture" >&2; exit 1; }
echo "smoke: the run command opened the window and the disclaimer was drawn"

# Without a display.
out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/scripts/run.sh" 2>/dev/null)"
shots=$(printf '%s\n' "$out" | grep -c '\.png$' || true)
[ "$shots" -ge 3 ] || { echo "smoke: without a display the run command wrote $shots screenshots" >&2; exit 1; }
for shot in $(printf '%s\n' "$out" | grep '\.png$'); do
  [ -s "$shot" ] || { echo "smoke: $shot is missing" >&2; exit 1; }
done
echo "smoke: without a display the run command wrote $shots screenshots"
