#!/usr/bin/env bash
# The window on Wayland, natively: a weston of its own with nothing on
# screen but the game (its kiosk shell), weston's output a window of the
# test's Xvfb, so that real key presses reach the game through the
# compositor's seat. F2 brings a piece and the preview, "1" takes the piece
# down, F3 ends the program with status 0.
#   wayland.sh QUELLON QUELLON-PROBE
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
command -v weston >/dev/null || { echo "skipped: weston is not installed"; exit 77; }
command -v xwininfo >/dev/null || { echo "skipped: xwininfo is not installed"; exit 77; }
[ -n "${XDG_RUNTIME_DIR:-}" ] || { echo "skipped: no XDG_RUNTIME_DIR for the compositor's socket"; exit 77; }

socket=quellon-test-$$
weston --backend=x11-backend.so --use-pixman --no-config --shell=kiosk-shell.so --socket="$socket" \
  --width=400 --height=400 >"$work/weston.log" 2>&1 &
pids+=($!)
wait_for "$patience" test -S "$XDG_RUNTIME_DIR/$socket" || { cat "$work/weston.log" >&2; fail "weston did not start"; }
# Weston's output is the one mapped window of the display.
output=
found_output() {
  output=$(xwininfo -root -children | awk '/^ +0x/ && / 400x400\+/ { print $1; exit }')
  [ -n "$output" ]
}
wait_for "$patience" found_output || fail "no window of weston's output on the display"
window=$output  # what fail() shows the last look of
# The X focus goes to weston's output before the game starts: a focus change
# while the game has the keyboard can leave it without the keyboard (weston
# now and then misses the focus-in that follows the focus-out).
wait_for "$patience" xdotool windowfocus --sync "$output" 2>/dev/null || fail "weston's output does not take the focus"

export QUELLON_TRACE=$work/trace
(cd "$work" && exec env -u DISPLAY WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland ./quellon) >"$work/log" 2>&1 &
game_pid=$!
pids+=($game_pid)
wait_for "$patience" traced "$work/trace" ' painted$' || fail "the window never painted on Wayland"

red_cells() { "$probe" "$output" "$work/shot.png" | awk '/^red-pixels / { print $2 / 225 }'; }
red_cells_are() { [ "$(red_cells)" = "$1" ]; }
[ "$(red_cells)" = 0 ] || fail "red on the screen before New"
# A key that comes before the compositor has given the game the keyboard is
# lost: F2 again, now and then, until the game has had one.
new_game() {
  traced "$work/trace" ' menu new$' && return 0
  xdotool key F2
  sleep 1
  traced "$work/trace" ' menu new$'
}
wait_for "$patience" new_game || fail "F2 did not reach the game"
# Four cells of the piece and four of the preview, each 15 x 15 inside its lines.
wait_for "$patience" red_cells_are 8 || fail "after F2: $(red_cells) red cells on the screen, not 8"
xdotool key 1
wait_for "$patience" traced "$work/trace" ' tick [0-9]+ locked$' || fail "after 1: the piece did not come down"
# The locked piece, the next one falling and its preview.
wait_for "$patience" red_cells_are 12 || fail "after the drop: $(red_cells) red cells on the screen, not 12"
xdotool key F3
expect_exit
echo "ok: on Wayland F2 showed a piece and the preview, 1 took it down, F3 ended the program"
