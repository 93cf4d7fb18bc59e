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
