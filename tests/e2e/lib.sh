# Sourced by the end-to-end tests: the real program under an Xvfb of its own,
# in a folder of its own, driven by real key presses (xdotool).
#   source lib.sh QUELLON QUELLON-PROBE
set -euo pipefail
game=$1
probe=$2

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
window=
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -n "$window" ] && echo "-- last look: $("$probe" "$window" 2>&1 | tr '\n' ';')" >&2
  echo "-- focus: $(xdotool getwindowfocus 2>&1), active: $(xprop -root _NET_ACTIVE_WINDOW 2>&1)" >&2
  for log in "$work"/*.log; do
    [ ! -s "$log" ] || { echo "-- ${log##*/}:"; tail -n 20 "$log"; } >&2
  done
  echo "-- program output:" >&2
  cat "$work/log" >&2 || true
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/x11.sh"
start_display "$work" "${display_size:-640x480}"

cp "$game" "$work/quellon"
# The sound module sits beside the program, as the sounds do.
cp "$(dirname "$game")"/libquellon_voice.so "$work/" 2>/dev/null || true
for sound in fire.wav applause.wav; do
  [ -f "$(dirname "$game")/$sound" ] && cp "$(dirname "$game")/$sound" "$work/"
done

# start_game [WRAPPER...]: starts the program in its folder (through WRAPPER,
# such as prlimit with its options) and focuses its window. With log_pipe=1
# its output reaches the log through a pipe, which no file size limit stops.
start_game() {
  if [ "${log_pipe:-0}" = 1 ]; then
    (cd "$work" && exec "$@" ./quellon) > >(exec cat >"$work/log") 2>&1 &
  else
    (cd "$work" && exec "$@" ./quellon) >"$work/log" 2>&1 &
  fi
  game_pid=$!
  pids+=($game_pid)
  window=$(focus Quellon) || fail "no window titled Quellon takes the focus"
}

# poll SECONDS CONDITION: probes the window until the awk condition holds.
looks() {
  local look
  look=$("$probe" "$window" "$work/shot.png") || fail "the probe could not grab the window"
  echo "$look" | awk "$1 { found = 1 } END { exit !found }"
}
poll() { wait_for "$1" looks "$2"; }

# lose_game: F2, then fast drops until the lose question opens; a record's
# name box on the way is answered "e2e" (and `named` set to 1). Fails when no
# question comes within the patience, or when the program dies on the way.
lose_game() {
  local name_box deadline=$((SECONDS + patience))
  named=0
  xdotool key --window "$window" F2
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$game_pid" 2>/dev/null || { wait "$game_pid" || fail "the program died with status $?"; }
    visible Question >/dev/null && return 0
    # The name box has the program's name as its title.
    name_box=$(visible Quellon | grep -v -x "$window" | head -1) || true
    if [ -n "$name_box" ] && [ "$named" = 0 ]; then
      xdotool windowfocus --sync "$name_box" && xdotool type e2e && xdotool key Return
      named=1
      continue
    fi
    xdotool key 1
    sleep 0.05
  done
  fail "no lose question after $patience seconds of fast drops"
}

# start_manager NAME COMMAND...: starts the window manager NAME (COMMAND, its
# output in NAME.log) and waits until it has taken over.
start_manager() {
  local name=$1
  shift
  # The manager too would be refused during a reset.
  hold_display "$work"
  "$@" >"$work/$name.log" 2>&1 &
  pids+=($!)
  # It has taken over once it names itself on the root window.
  managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_for "$patience" managed || fail "$name did not start: $(cat "$work/$name.log")"
  # The first synthetic key makes the XTEST keyboard the source of the core
  # keyboard, and the server tells every client that the keyboard mapping
  # changed. A manager then drops all its key grabs and takes them again:
  # the F4 of an Alt+F4 that came meanwhile would reach the window, not the
  # manager. So the change comes now, before the program starts: the manager
  # has taken its grabs again before it maps the program's window, which
  # comes after the change in its queue.
  xdotool key shift
}

# close_by_manager: Alt+F4, the window manager's close. The manager closes the
# window it holds active, and the focus that start_game gave may have come
# before the manager took the window over; so the window is made active
# through the manager first, as a click on it would.
close_by_manager() {
  wait_for "$patience" timeout 5 xdotool windowactivate --sync "$window" 2>/dev/null ||
    fail "the window manager does not make the window active"
  xdotool key alt+F4
}

# expect_exit: the program ends, with status 0.
ended() { ! kill -0 "$game_pid" 2>/dev/null; }
expect_exit() {
  wait_for "$patience" ended || fail "the program did not end within $patience seconds"
  wait "$game_pid" || fail "the program exited with status $?"
}

# to_name_box: plays the record game of tests/wine/record_game.txt (the
# program started with QUELLON_SEED from it, here record_seed, and with
# QUELLON_TRACE) up to its record, whose name box it leaves open with "Ed"
# typed (and selected) in it; sets name_box to the box's id.
record_game=$(dirname "${BASH_SOURCE[0]}")/../wine/record_game.txt
record_seed=$(awk '$1 == "seed" { print $2 }' "$record_game")
to_name_box() {
  open_box() { name_box=$(visible Quellon | grep -v -x "$window" | head -1) && [ -n "$name_box" ]; }
  xdotool key --window "$window" F2
  wait_for "$patience" traced "$QUELLON_TRACE" ' menu new$' || fail "F2 did not start a game"
  play_pieces "$record_game" "$QUELLON_TRACE" open_box
  wait_for "$patience" open_box || fail "no name box after $played pieces"
  # Keys that came after their piece had ended the game are in the box.
  xdotool windowfocus --sync "$name_box" && xdotool key ctrl+a BackSpace && xdotool type Ed
  # The letters are in the box once their selection, after them, has
  # reached the display's PRIMARY.
  xdotool key shift+Home
  selected() { [ "$("$probe" --selection 2>/dev/null)" = Ed ]; }
  wait_for "$patience" selected || fail "the name box never held Ed: PRIMARY holds '$("$probe" --selection 2>&1)'"
}

# holds_record NAME: game.dat holds one record, of a score above 0, held by NAME.
holds_record() {
  grep -q -a -x -E "[1-9][0-9]*,\"$1\""$'\r' "$work/game.dat" 2>/dev/null && [ "$(wc -l <"$work/game.dat")" = 1 ]
}
