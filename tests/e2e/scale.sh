#!/usr/bin/env bash
# The real window at the scale factors of dense screens, on a 1024 x 768
# display: it opens at its design position when it fits there and otherwise
# moves just enough to fit; after a game's first pieces, every line of the
# board and the preview on the screen has one width.
#   scale.sh QUELLON QUELLON-PROBE
set -euo pipefail
game=$1
probe=$2
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cat "$work/log" >&2 2>/dev/null || true; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/x11.sh"
start_display "$work" 1024x768
cp "$game" "$work/quellon"

ended() { ! kill -0 "$game_pid" 2>/dev/null; }
# steady: the board's lines look as they did at the last call.
steady() {
  look=$(env -u QT_SCALE_FACTOR "$probe" --lines "$scale" "$window" "$work/shot.png") || fail "$scale: no grab"
  [ "$look" = "$before" ] && return 0
  before=$look
  return 1
}

# The design position, 3585 x 1770 twips, in logical pixels.
design_x=239
design_y=118
for scale in 1 1.25 1.5 1.75 2; do
  export QUELLON_TRACE=$work/trace.$scale
  (cd "$work" && exec env QT_SCALE_FACTOR="$scale" ./quellon) >"$work/log" 2>&1 &
  game_pid=$!
  pids+=($game_pid)
  window=$(focus Quellon) || fail "$scale: no window titled Quellon"
  eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print "x=" $4 } /Absolute upper-left Y/ { print "y=" $4 }
                                         /Width:/ { print "w=" $2 } /Height:/ { print "h=" $2 }')"
  want_x=$(awk -v s="$scale" -v d="$design_x" 'BEGIN { printf "%d", d * s + 0.5 }')
  want_y=$(awk -v s="$scale" -v d="$design_y" 'BEGIN { printf "%d", d * s + 0.5 }')
  [ $((want_x + w)) -le 1024 ] || want_x=$((1024 - w))
  [ $((want_y + h)) -le 768 ] || want_y=$((768 - h))
  # Logical pixels round to whole device pixels: one pixel either way.
  [ $((x - want_x)) -ge -1 ] && [ $((x - want_x)) -le 1 ] && [ $((y - want_y)) -ge -1 ] && [ $((y - want_y)) -le 1 ] ||
    fail "$scale: the window ($w x $h) is at $x,$y, not at $want_x,$want_y"
  [ $((x + w)) -le 1024 ] && [ $((y + h)) -le 768 ] || fail "$scale: the window runs off the screen: $x,$y $w x $h"

  xdotool key F2
  wait_for "$patience" traced "$QUELLON_TRACE" ' menu new$' || fail "$scale: F2 did not reach the game"
  xdotool key 1
  wait_for "$patience" traced "$QUELLON_TRACE" ' tick [0-9]+ locked$' || fail "$scale: the piece did not come down"
  # Two looks in a row alike: the screen is not halfway through a paint.
  before=
  wait_for "$patience" steady || fail "$scale: the window never showed the same twice: $look"
  [ "$(echo "$look" | wc -w)" = 2 ] || fail "$scale: the board's lines are not of one width: $look"
  echo "ok: scale $scale: window at $x,$y ($w x $h), $look"
  xdotool key F3
  wait_for "$patience" ended || fail "$scale: the program did not end on F3 within $patience seconds"
  wait "$game_pid" || fail "$scale: the program exited with status $?"
done
