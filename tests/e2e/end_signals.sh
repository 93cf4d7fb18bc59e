#!/usr/bin/env bash
# A logout's SIGTERM, or a SIGHUP, ends the program at once and cleanly
# (status 0), during a game as well as before one; with no name box open
# nothing is written, so game.dat keeps the record it held.
#   end_signals.sh QUELLON QUELLON-PROBE
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

record=$'120,"keep"\r\n'
for signal in TERM HUP; do
  for moment in idle playing; do
    printf '%s' "$record" >"$work/game.dat"
    start_game
    if [ "$moment" = playing ]; then
      xdotool key --window "$window" F2
      poll "$patience" '/^board-red 4 /' || fail "F2 started no game"
    fi
    kill -s "$signal" "$game_pid"
    expect_exit
    cmp -s "$work/game.dat" <(printf '%s' "$record") ||
      fail "SIG$signal while $moment changed game.dat to: $(od -An -c "$work/game.dat")"
    echo "ok: SIG$signal while $moment ended the program with status 0 and left game.dat as it was"
  done
done
