#!/usr/bin/env bash
# A file size limit of 0, set from the start (ulimit -f 0) and then on the
# running program (prlimit --pid): the program is not killed by SIGXFSZ, the
# game over's save fails as a failed save does (one line on standard error,
# the lose question, no game.dat, no temporary file, and at the end one box
# that tells of the record), and the audio's own
# files, which it cannot write either, cost the sound only.
#   file_size_limit.sh QUELLON QUELLON-PROBE
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# The second start comes right after the first program has left the display,
# which would reset it (x11.sh).
hold_display "$work"
command -v prlimit >/dev/null || { echo "skipped: prlimit is not installed"; exit 77; }
# The program's own output would not get past the limit into a file.
log_pipe=1

check_failed_save() {  # check_failed_save WHEN
  focus Question >/dev/null || fail "$1: the lose question does not take the focus"
  local said
  said=$(grep -c 'game.dat' "$work/log" || true)
  [ "$said" = 1 ] || fail "$1: $said lines about game.dat on standard error, not 1"
  grep -q '^quellon: cannot write .*game.dat.*: File too large$' "$work/log" || fail "$1: no line saying the file is too large"
  [ ! -e "$work/game.dat" ] || fail "$1: game.dat was written: $(od -An -c "$work/game.dat" | head -2)"
  ! ls "$work" | grep -q '^game\.dat\.new-' || fail "$1: a temporary file was left: $(ls "$work")"
  xdotool key n
  # The record that could not be written is told of in one box before the
  # window goes, titled as the window.
  notice=
  find_notice() { notice=$(visible Quellon | grep -v -x "$window" | head -1) && [ -n "$notice" ]; }
  wait_for "$patience" find_notice || fail "$1: no box told of the record that was not written"
  xdotool windowfocus --sync "$notice" && xdotool key Return
  expect_exit
}

start_game prlimit --fsize=0
lose_game
check_failed_save "limit from the start"
echo "ok: with the limit from the start the game played on and its save failed cleanly"

start_game
xdotool key --window "$window" F2
sleep 0.5
prlimit --pid "$game_pid" --fsize=0
lose_game
check_failed_save "limit set while running"
echo "ok: with the limit set on the running program its save failed cleanly"
