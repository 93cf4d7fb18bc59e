#!/usr/bin/env bash
# The real program under Xvfb, in a folder of its own, driven by real key
# presses: F2 brings a piece and the preview, "1" takes the piece to the
# floor, F3 ends the program without writing game.dat.
#   run.sh QUELLON QUELLON-PROBE
set -euo pipefail
game=$1
probe=$2

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "-- last look: $("$probe" "$window" 2>&1 | tr '\n' ';')" >&2
  echo "-- program output:" >&2
  cat "$work/log" >&2 || true
  exit 1
}

# A display of our own; Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
unset QT_QPA_PLATFORM

cp "$game" "$work/quellon"
for sound in fire.wav applause.wav; do
  [ -f "$(dirname "$game")/$sound" ] && cp "$(dirname "$game")/$sound" "$work/"
done
(cd "$work" && exec ./quellon) >"$work/log" 2>&1 &
game_pid=$!
pids+=($game_pid)

# Only a mapped window can take the focus.
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quellon$' | head -1) || true
[ -n "$window" ] || fail "no window titled Quellon"
focused=0
for _ in $(seq 50); do
  xdotool windowfocus --sync "$window" 2>/dev/null && { focused=1; break; }
  sleep 0.1
done
[ "$focused" = 1 ] || fail "the window does not take the focus"

# poll SECONDS CONDITION: probes the window until the awk condition holds.
poll() {
  local seconds=$1 condition=$2 look
  for _ in $(seq $((seconds * 20))); do
    look=$("$probe" "$window" "$work/shot.png") || fail "the probe could not grab the window"
    echo "$look" | awk "$condition { found = 1 } END { exit !found }" && return 0
    sleep 0.05
  done
  return 1
}

poll 10 '/^board-red 0$/' || fail "the board is not empty at start"
xdotool key F2
poll 10 '/^board-red 4 / { b = 1 } /^preview-red 4 / { p = 1 } b && p' ||
  fail "after F2: not four red cells on the board and four in the preview"

# "1": the piece of rows 1 and 2 drops to rows 18 and 19.
xdotool key 1
poll 10 '/^board-red/ { n = 0; for (i = 3; i <= NF; i++) { split($i, rc, ","); if (rc[1] >= 18) n++ } } n == 4' ||
  fail "after 1: the piece is not on the floor"

xdotool key F3
for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$game_pid" 2>/dev/null && fail "F3 did not end the program"
wait "$game_pid" || fail "the program exited with status $?"
[ ! -e "$work/game.dat" ] || fail "F3 wrote game.dat"
echo "ok: F2 showed the piece and the preview, 1 took the piece to the floor, F3 ended the program"
