#!/usr/bin/env bash
# A game.dat with a 50 MB name costs the window no more memory than one
# without a file: the name is kept up to 1 MiB, and its label lays out only
# what it can show. Peak memory (VmHWM) once the window has painted, against
# the same window without a game.dat; the bound is generous, a fault costs
# tens of megabytes (the label) or gigabytes (the whole name).
#   name_memory.sh QUELLON QUELLON-PROBE
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$game_pid/status"; }

# peak_after_paint: the window's peak memory once it has painted, then ends it.
peak_after_paint() {
  rm -f "$work/trace"
  export QUELLON_TRACE=$work/trace
  start_game
  wait_for "$patience" traced "$work/trace" ' painted$' || fail "the window never painted"
  peak=$(peak_kb)
  [ -n "$peak" ] || fail "no VmHWM for the window"
  kill -TERM "$game_pid"
  expect_exit
}

peak_after_paint
bare=$peak

{ printf '500,"'; head -c 50000000 /dev/zero | tr '\0' 'a'; printf '"\r\n'; } >"$work/game.dat"
peak_after_paint
named=$peak
echo "peak memory: $bare kB without game.dat, $named kB with a 50 MB name"
[ "$named" -le $((bare + 24 * 1024)) ] || fail "a 50 MB name took the window to $named kB, against $bare kB without one"
head -c 20 "$work/game.dat" | grep -q '^500,"aaaa' || fail "game.dat changed: $(head -c 20 "$work/game.dat")"
echo "ok: a 50 MB name cost the window $(((named - bare) / 1024)) MB"
