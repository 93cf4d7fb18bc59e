#!/usr/bin/env bash
# Copies of the game on one display (no window manager, which would place
# the windows itself): the first opens at its design position, each further
# copy a step down and to the right of the one before, and a copy that ends
# gives its place back to the next that starts.
#   two_copies.sh QUELLON QUELLON-PROBE
display_size=1024x768
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# Each copy starts right after a search for the windows has come and gone.
hold_display "$work"

# at ID: the window's top left corner on the screen, as X,Y.
at() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X,$Y"
}
# start_copy: starts one more copy; sets copy_pid and copy_window, its window's id.
start_copy() {
  local before
  before=$(visible Quellon | sort || true)
  (cd "$work" && exec ./quellon) >>"$work/log" 2>&1 &
  copy_pid=$!
  pids+=($copy_pid)
  new_window() { copy_window=$(comm -13 <(echo "$before") <(visible Quellon | sort || true) | head -1); [ -n "$copy_window" ]; }
  wait_for "$patience" new_window || fail "copy ${#pids[@]} showed no window"
}

# The design position in pixels (3585 x 1770 twips) and the step (360 twips).
step=24
want() { echo "$((239 + $1 * step)),$((118 + $1 * step))"; }
start_copy
first=$copy_pid first_window=$copy_window
start_copy
second_window=$copy_window
start_copy
third_window=$copy_window
positions="$(at "$first_window") $(at "$second_window") $(at "$third_window")"
[ "$positions" = "$(want 0) $(want 1) $(want 2)" ] ||
  fail "three copies opened at $positions, not at $(want 0) $(want 1) $(want 2)"
echo "ok: three copies opened at $positions"

# The first ends: the next copy takes its place, the design position.
kill -s TERM "$first"
wait_for "$patience" eval '! kill -0 "$first" 2>/dev/null' || fail "the first copy did not end"
start_copy
fourth_window=$copy_window
[ "$(at "$fourth_window")" = "$(want 0)" ] ||
  fail "the copy started after the first had ended opened at $(at "$fourth_window"), not at $(want 0)"
echo "ok: with the first copy ended, the next opened at its design position $(want 0)"
