#!/usr/bin/env bash
# Installs what is missing, builds the Release tree and plays the game.
#
#   scripts/run.sh                 the game in a window, with the local content server
#   scripts/run.sh --gallery       the 2D engine's widget gallery
#   scripts/run.sh --story-player  the sample story in the headless story player (a transcript)
#   scripts/run.sh [game options]  any option of the game (see: scripts/run.sh --help), for
#                                  example --speed 60 or --script demos/tutorial.txt
#
# The game keeps its saves in $XDG_DATA_HOME/quietholm (~/.local/share/quietholm); --data DIR
# plays with another folder. Without a display the game runs headless for a few seconds of game
# time in a fresh folder and writes screenshots of its first screens.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${QH_BUILD_DIR:-$root/build/release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" > /dev/null

game="$build/src/main/game/quietholm"
server="$build/tools/content-server/quietholm-content-server"

case "${1:-}" in
  --gallery)
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      out="$root/build/gallery-shots"
      echo "No display found: writing the gallery pages as PNG files to $out"
      exec "$build/src/main/gallery/quietholm-gallery" --screenshot "$out"
    fi
    exec "$build/src/main/gallery/quietholm-gallery"
    ;;
  --story-player)
    data="$(mktemp -d "${TMPDIR:-/tmp}/quietholm-story.XXXXXX")"
    trap 'rm -rf "$data"' EXIT
    "$build/src/main/story/quietholm-story" --content "$root/content" --data "$data" \
      --transcript --script "$root/tests/story/sample-walkthrough.txt"
    exit $?
    ;;
  --help|-h)
    exec "$game" --help
    ;;
esac

# The local content server serves the start file and the banners, collects the analytics and
# answers the social logins' Graph requests. It stops when this script ends (its input closes).
coproc SERVER { exec "$server" --root "$root/content/server" --port 0 --exit-on-stdin-eof 2>/dev/null; }
server_url=""
if read -r -t 10 line <&"${SERVER[0]}" && [[ "$line" == "listening on "* ]]; then
  server_url="http://${line#listening on }"
else
  echo "(the content server did not start: the game plays offline, without banners)"
fi
server_args=()
[ -n "$server_url" ] && server_args=(--server "$server_url")

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [[ " $* " != *" --headless "* ]]; then
  shots="$root/build/first-screens"
  data="$(mktemp -d "${TMPDIR:-/tmp}/quietholm-play.XXXXXX")"
  trap 'rm -rf "$data"' EXIT
  rm -rf "$shots"
  echo "No display found: playing the first seconds headless; screenshots of the first screens:"
  "$game" --headless --data "$data" --run-for 9 --screenshot-every 3 "$shots" "${server_args[@]}" "$@"
  exit $?
fi
"$game" "${server_args[@]}" "$@"
