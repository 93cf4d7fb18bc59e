#!/usr/bin/env bash
# F2 brings a piece and the preview, "1" takes the piece to the floor, F3
# ends the program without writing game.dat.
#   play.sh QUELLON QUELLON-PROBE
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_game
poll "$patience" '/^board-red 0$/' || fail "the board is not empty at start"
xdotool key F2
poll "$patience" '/^board-red 4 / { b = 1 } /^preview-red 4 / { p = 1 } b && p' ||
  fail "after F2: not four red cells on the board and four in the preview"

# "1": the piece of rows 1 and 2 drops to rows 18 and 19.
xdotool key 1
poll "$patience" '/^board-red/ { n = 0; for (i = 3; i <= NF; i++) { split($i, rc, ","); if (rc[1] >= 18) n++ } } n == 4' ||
  fail "after 1: the piece is not on the floor"

xdotool key F3
expect_exit
[ ! -e "$work/game.dat" ] || fail "F3 wrote game.dat"
echo "ok: F2 showed the piece and the preview, 1 took the piece to the floor, F3 ended the program"
