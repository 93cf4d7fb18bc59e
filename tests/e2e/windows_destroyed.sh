#!/usr/bin/env bash
# Another X client destroys the game's windows (xdotool windowclose): the
# main window mid-game ends the program as its close box does (exit 0,
# nothing written); the lose question's box counts as closed, which answers
# No and ends the program too. Never a process left without a window.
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

start_game
lose_game
box=$(visible Question | head -1)
xdotool windowclose "$box"
expect_exit
[ -e "$work/game.dat" ] || fail "the game over did not save before its question"
echo "ok: the lose question destroyed counted as closed and ended the program"
