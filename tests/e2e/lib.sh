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
  echo "-- program output:" >&2
  cat "$work/log" >&2 || true
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/x11.sh"
start_display "$work"

cp "$game" "$work/quellon"
# The sound module sits beside the program, as the sounds do.
cp "$(dirname "$game")"/libquellon_voice.so "$work/" 2>/dev/null || true
for sound in fire.wav applause.wav; do
  [ -f "$(dirname "$game")/$sound" ] && cp "$(dirname "$game")/$sound" "$work/"
done

# Starts the program in its folder and focuses its window.
start_game() {
  (cd "$work" && exec ./quellon) >"$work/log" 2>&1 &
  game_pid=$!
  pids+=($game_pid)
  window=$(focus Quellon) || fail "no window titled Quellon takes the focus"
}

# poll SECONDS CONDITION: probes the window until the awk condition holds.
poll() {
  local seconds=$1 condition=$2 look
  for _ in $(seq $((seconds * 20))); do
    look=$("$probe" "$window" "$work/shot.png") || fail "the probe could not grab the window"
    echo "$look" | awk "$condition { found = 1 } END { exit !found }" && return 0
    sleep 0.05
  done
  return 1
}

# expect_exit: the program ends within five seconds, with status 0.
expect_exit() {
  for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$game_pid" 2>/dev/null && fail "the program did not end"
  wait "$game_pid" || fail "the program exited with status $?"
}
