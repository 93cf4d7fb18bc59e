#!/usr/bin/env bash
# The real program with fire.wav broken in each way a folder can break it:
# F2 loads the sounds, the drop timer keeps ticking, the game's own thread
# never reads the huge files, and F3 still ends the program with status 0. (A sound that Qt never finishes loading once kept
# the program from ever exiting.)
#   sound_faults.sh QUELLON QUELLON-PROBE
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
[ -f "$work/fire.wav" ] || { echo "skipped: no fire.wav beside the program"; exit 77; }
export QUELLON_TRACE=$work/trace
good=$work/fire.good
mv "$work/fire.wav" "$good"
fire=$work/fire.wav

hundred_mb=$((100 << 20))
little32() { printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"; }
make_fire() {
  case $1 in
    empty) : >"$fire" ;;
    truncated) head -c $(($(stat -c %s "$good") / 3)) "$good" >"$fire" ;;  # the header claims it all
    text) echo "fire.wav: a bang, 0.3 s" >"$fire" ;;
    huge-wav)  # a real header whose data runs on for 100 MB
      { head -c 4 "$good"; little32 $((hundred_mb - 8)); head -c 40 "$good" | tail -c 32; little32 $((hundred_mb - 44)); } >"$fire"
      truncate -s "$hundred_mb" "$fire" ;;
    huge-junk) head -c "$hundred_mb" /dev/urandom >"$fire" ;;
    folder) mkdir "$fire" ;;
  esac
}

ticks() { grep -E ' tick [0-9]+ (moved|locked|idle)$' "$work/trace" | cut -d' ' -f1; }
ticked() { [ "$(ticks | wc -l)" -ge "$1" ]; }
# The bytes that the program's main thread has read so far, in whole MB.
thread_read_mb() {
  awk '/^rchar:/ { printf "%d", $2 / 1048576 }' "/proc/$game_pid/task/$game_pid/io" ||
    fail "cannot read /proc/$game_pid/task/$game_pid/io"
}

for fault in empty truncated text huge-wav huge-junk folder; do
  echo "-- fire.wav: $fault"
  rm -rf "$fire"
  make_fire "$fault"
  : >"$work/trace"
  start_game
  deadline=$((SECONDS + patience))
  until grep -q ' menu new$' "$work/trace" || [ "$SECONDS" -ge "$deadline" ]; do
    xdotool key --window "$window" F2
    sleep 0.5
  done
  grep -q ' menu new$' "$work/trace" || fail "$fault: F2 does not start a game"
  # The game goes on: three ticks of the drop timer come after F2, however
  # slowly a loaded machine runs them.
  wait_for "$patience" ticked 3 || fail "$fault: $(ticks | wc -l) ticks in $patience seconds after F2"
  # And the sound is not read on the game's thread (whose id is the
  # program's): that thread has read far less than the 100 MB of the huge
  # files, which a machine's load cannot change.
  read_mb=$(thread_read_mb)
  [ "$read_mb" -lt 20 ] || fail "$fault: the game's thread has read $read_mb MB"
  gap=$(ticks | awk 'NR > 1 && $1 - last > max { max = $1 - last } { last = $1 } END { printf "%d", max / 1e6 }')
  xdotool key --window "$window" F3 2>/dev/null || true  # the window may be gone before xdotool looks again
  expect_exit
  echo "ok: fire.wav $fault: $(ticks | wc -l) ticks (at most $gap ms apart), the game's thread read $read_mb MB, F3 ended the program"
done
