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
# plays with another folder. Without a display the game plays the tutorial demo headless in a
# fresh folder and writes pictures of its screens (disclaimer, nickname, chat, Wall) to
# build/first-screens/.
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
  mkdir -p "$shots"
  # The tutorial demo, with a picture where each first screen has settled: the disclaimer, the
  # nickname typed, Pip's chat, the Wall with its riddle and the end of the tutorial.
  script="$data/first-minutes.txt"
  awk -v shots="$shots" '
    { print }
    /^expect text This application simulates/ { print "screenshot " shots "/1-disclaimer.png" }
    /^type Robin/                             { print "screenshot " shots "/2-nickname.png" }
    /^expect text Shall I show you around/    { print "screenshot " shots "/3-chat.png" }
    /^expect text what is the FIRST word/     { print "screenshot " shots "/4-wall.png" }
    /^expect text That.s all you need/        { print "screenshot " shots "/5-tutorial-end.png" }
  ' "$root/demos/tutorial.txt" > "$script"
  # In another language its own tutorial demo plays, with a picture every few seconds of it.
  lang=""
  args=("$@")
  for ((i = 0; i + 1 < ${#args[@]}; i++)); do
    [ "${args[i]}" = "--lang" ] && lang="${args[i + 1]}"
  done
  extra=()
  if [ -n "$lang" ] && [ -f "$root/demos/tutorial-$lang.txt" ]; then
    script="$root/demos/tutorial-$lang.txt"
    extra=(--screenshot-every 4 "$shots")
  fi
  echo "No display found: playing the tutorial headless; pictures of its screens in $shots:"
  status=0
  "$game" --headless --data "$data" --script "$script" "${extra[@]}" "${server_args[@]}" "$@" || status=$?
  ls "$shots"/*.png 2>/dev/null || true
  exit $status
fi
"$game" "${server_args[@]}" "$@"
