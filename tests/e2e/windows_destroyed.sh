#!/usr/bin/env bash
# Another X client destroys the game's windows (xdotool windowclose): the
# main window mid-game ends the program as its close box does (exit 0,
# nothing written); the record's name box takes the name typed in it, as the
# end of the session does; the lose question's box counts as closed, which
# answers No and ends the program too. Never a process left without a window.
#   windows_destroyed.sh QUELLON QUELLON-PROBE
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

export QUELLON_TRACE=$work/trace
start_game
xdotool key --window "$window" F2
wait_for "$patience" traced "$work/trace" ' menu new$' || fail "F2 did not start a game"
xdotool windowclose "$window"
expect_exit
[ ! -e "$work/game.dat" ] || fail "the destroyed window wrote game.dat"
echo "ok: the main window destroyed mid-game ended the program, nothing written"

rm -f "$work/trace"
start_game env QUELLON_SEED="$record_seed"
to_name_box
xdotool windowclose "$name_box"
wait_for "$patience" eval '[ -n "$(visible Question)" ]' || fail "no lose question after the name box was destroyed"
holds_record Ed || fail "the name box destroyed with Ed typed left game.dat: $(od -An -c "$work/game.dat" 2>&1)"
xdotool windowfocus --sync "$(visible Question | head -1)" && xdotool key n
expect_exit
echo "ok: the name box destroyed with Ed typed kept the record: $(tr -d '\r' <"$work/game.dat")"

rm -f "$work/game.dat"
start_game
lose_game
box=$(visible Question | head -1)
xdotool windowclose "$box"
expect_exit
[ -e "$work/game.dat" ] || fail "the game over did not save before its question"
echo "ok: the lose question destroyed counted as closed and ended the program"
