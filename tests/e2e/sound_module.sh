#!/usr/bin/env bash
# The audio side is loaded with the first game, not with the window: before
# F2 the program maps neither the sound module nor Qt Multimedia, after F2 it
# maps both. Without the module the game plays on, silent.
#   sound_module.sh QUELLON QUELLON-PROBE
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ -f "$work/libquellon_voice.so" ] || fail "the sound module is not beside the program"
mapped() {  # mapped REGEX: the program maps a file whose path matches
  local maps
  maps=$(<"/proc/$game_pid/maps") || fail "the program is gone"
  grep -Eq "$1" <<<"$maps"
}

start_game
poll "$patience" '/^board-red 0$/' || fail "the board is not empty at start"
mapped 'libquellon_voice|libQt6Multimedia' && fail "audio libraries mapped before the first game"
xdotool key F2
poll "$patience" '/^board-red 4 /' || fail "after F2: no piece"
both_mapped() { mapped libquellon_voice && mapped libQt6Multimedia; }
wait_for "$patience" both_mapped || true
mapped libquellon_voice || fail "F2 did not load the sound module"
mapped libQt6Multimedia || fail "F2 did not load Qt Multimedia"
xdotool key F3
expect_exit

rm "$work/libquellon_voice.so"
start_game
xdotool key F2
poll "$patience" '/^board-red 4 /' || fail "without the sound module: no piece after F2"
xdotool key 1
poll "$patience" '/^board-red/ { n = 0; for (i = 3; i <= NF; i++) { split($i, rc, ","); if (rc[1] >= 18) n++ } } n == 4' ||
  fail "without the sound module: the piece did not drop"
grep -q "no sounds" "$work/log" || fail "without the sound module: nothing said why the game is silent"
xdotool key F3
expect_exit
echo "ok: the sound module and Qt Multimedia came with F2, and without the module the game played on"
