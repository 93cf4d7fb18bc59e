#!/usr/bin/env bash
# Fast drops without a move pile the pieces up to the top: the lose question
# opens, Escape leaves it open (only Yes or No answer it), "n" answers No, the program ends, and game.dat beside it holds the
# best score. Should a row happen to fill on the way, the name box asks for
# the record's holder first.
#   game_over.sh QUELLON QUELLON-PROBE
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_game
lose_game

question=$(focus Question) || fail "the lose question does not take the focus"
xdotool key Escape
# The box would close within a few event loop turns; it must still be there,
# and the program with it, once a key sent after Escape has been handled.
xdotool key shift
sleep 0.3
[ -n "$(visible Question)" ] || fail "Escape closed the lose question"
kill -0 "$game_pid" 2>/dev/null || fail "Escape at the lose question ended the program"
xdotool windowfocus --sync "$question" 2>/dev/null || true
xdotool key n
expect_exit
[ -f "$work/game.dat" ] || fail "no game.dat after the game over"
if [ "$named" = 0 ]; then
  cmp -s "$work/game.dat" <(printf '0,""\r\n') || fail "game.dat holds: $(od -An -c "$work/game.dat")"
else
  grep -q -a -x -E $'[1-9][0-9]*,"e2e"\r' "$work/game.dat" && [ "$(wc -l <"$work/game.dat")" = 1 ] ||
    fail "game.dat holds: $(od -An -c "$work/game.dat")"
fi
echo "ok: the lose question came, Escape left it open, No ended the program, game.dat holds the best score (record: $named)"
