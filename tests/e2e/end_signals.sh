#!/usr/bin/env bash
# A logout's SIGTERM, a SIGHUP, or Ctrl+C's SIGINT ends the program at once and
# cleanly (status 0), before a game, during one, and with the record's name
# box open: with no name box open nothing is written, so game.dat keeps the
# record it held; with the box open the record is kept with the name typed
# so far.
#   end_signals.sh QUELLON QUELLON-PROBE
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

export QUELLON_TRACE=$work/trace
record=$'120,"keep"\r\n'
for signal in TERM HUP INT; do
  for moment in idle playing naming; do
    rm -f "$work/game.dat" "$QUELLON_TRACE"
    [ "$moment" = naming ] || printf '%s' "$record" >"$work/game.dat"
    start_game env QUELLON_SEED="$record_seed"
    case $moment in
    playing)
      xdotool key --window "$window" F2
      poll "$patience" '/^board-red 4 /' || fail "F2 started no game"
      ;;
    naming) to_name_box ;;
    esac
    kill -s "$signal" "$game_pid"
    expect_exit
    if [ "$moment" = naming ]; then
      holds_record Ed || fail "SIG$signal with the name box open left game.dat: $(od -An -c "$work/game.dat" 2>&1)"
      echo "ok: SIG$signal with Ed typed in the name box ended the program with status 0 and kept the record: $(tr -d '\r' <"$work/game.dat")"
    else
      cmp -s "$work/game.dat" <(printf '%s' "$record") ||
        fail "SIG$signal while $moment changed game.dat to: $(od -An -c "$work/game.dat")"
      echo "ok: SIG$signal while $moment ended the program with status 0 and left game.dat as it was"
    fi
  done
done
