#!/usr/bin/env bash
# What the program prints. With no display to open the window on, one line
# says what is missing and the program ends with status 1; on a normal start
# it prints nothing, and at the first game on a machine without a sound
# device one line of its own says so, in place of Qt Multimedia's.
#   start_messages.sh QUELLON QUELLON-PROBE
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# no_display NAME ENV...: the program under ENV ends at once, status 1, with
# one line on standard error that starts with "quellon: no display:".
no_display() {
  local name=$1 status=0
  shift
  (cd "$work" && exec env "$@" ./quellon) >"$work/out" 2>"$work/err" </dev/null || status=$?
  [ "$status" = 1 ] || fail "$name: exit status $status, not 1; said: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$name: wrote to standard output: $(cat "$work/out")"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "$name: not one line on standard error: $(cat "$work/err")"
  grep -q '^quellon: no display: ' "$work/err" || fail "$name: said: $(cat "$work/err")"
  echo "ok: $name: $(cat "$work/err")"
}
no_display "no DISPLAY" -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
no_display "a DISPLAY with no server" -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:65000
no_display "Wayland without a compositor" -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=quellon-nobody-$$
no_display "Wayland without a runtime folder" -u DISPLAY -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland
no_display "a platform Qt does not have" QT_QPA_PLATFORM=quellon-nothing

# A normal start, a game and a drop to the lock.
export QUELLON_TRACE=$work/trace
start_game
xdotool key F2
wait_for "$patience" traced "$work/trace" ' menu new$' || fail "F2 did not reach the game"
xdotool key 1
wait_for "$patience" traced "$work/trace" ' tick [0-9]+ locked$' || fail "the piece did not come down"
xdotool key F3
expect_exit
# Nothing at all where there is sound; one line of ours where there is none.
if [ -s "$work/log" ]; then
  [ "$(cat "$work/log")" = "quellon: no sound device: the game plays silently" ] ||
    fail "the program printed: $(cat "$work/log")"
  echo "ok: a game printed only: $(cat "$work/log")"
else
  echo "ok: a game printed nothing"
fi
