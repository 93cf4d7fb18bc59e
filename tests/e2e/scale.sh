#!/usr/bin/env bash
# The real window at the scale factors of dense screens, on a 1024 x 768
# display: it opens at its design position when it fits there and otherwise
# moves just enough to fit, and its size hints allow its own size exactly,
# in the steps that they count in; after a game's first pieces, every line
# of the board and the preview on the screen has one width, and every side
# of the two frames and of the score's box has it too.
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
  # A manager that keeps to the hints' steps (metacity) gives the window
  # base + n * increment; that must be the fixed size itself.
  hints=$(xprop -id "$window" WM_NORMAL_HINTS)
  hint() { echo "$hints" | sed -n "s/.*$1: \([-0-9]*\) by \([-0-9]*\).*/\1 \2/p"; }
  read -r min_w min_h < <(hint 'minimum size')
  read -r max_w max_h < <(hint 'maximum size')
  read -r base_w base_h < <(hint 'base size' | grep . || echo "$min_w $min_h")
  read -r inc_w inc_h < <(hint 'resize increment' | grep . || echo 1 1)
  [ "$min_w $min_h $max_w $max_h" = "$w $h $w $h" ] ||
    fail "$scale: the window is $w x $h, its hints say $min_w x $min_h to $max_w x $max_h"
  (((w - base_w) % inc_w == 0 && (h - base_h) % inc_h == 0)) ||
    fail "$scale: the hints count in steps of $inc_w x $inc_h from $base_w x $base_h, which miss $w x $h"

  xdotool key F2
  wait_for "$patience" traced "$QUELLON_TRACE" ' menu new$' || fail "$scale: F2 did not reach the game"
  xdotool key 1
  wait_for "$patience" traced "$QUELLON_TRACE" ' tick [0-9]+ locked$' || fail "$scale: the piece did not come down"
  # Two looks in a row alike: the screen is not halfway through a paint.
  before=
  wait_for "$patience" steady || fail "$scale: the window never showed the same twice: $look"
  grid=$(echo "$look" | sed -n 's/^line-widths //p')
  borders=$(echo "$look" | sed -n 's/^border-widths //p')
  [ "$(echo "$grid" | wc -w)" = 1 ] || fail "$scale: the board's lines are not of one width: $grid"
  [ "$(echo "$borders" | wc -w)" = 1 ] || fail "$scale: the frames' and the score box's lines are not of one width: $borders"
  [ "${borders%%:*}" = "${grid%%:*}" ] || fail "$scale: the board's lines are ${grid%%:*} pixels wide, the borders' $borders"
  echo "ok: scale $scale: window at $x,$y ($w x $h), lines $grid, borders $borders"
  xdotool key F3
  wait_for "$patience" ended || fail "$scale: the program did not end on F3 within $patience seconds"
  wait "$game_pid" || fail "$scale: the program exited with status $?"
done
