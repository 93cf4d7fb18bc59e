# Sourced by the tests that drive the real program: a display of its own and
# its windows found by title. The caller keeps `pids` (killed at its exit),
# a scratch folder and `fail`.

# How long to wait for what must come (a window, the program's exit, a
# library it loads): a bound that holds on a slow machine under load, where a
# sanitizer build starts and ends in seconds. QUELLON_TEST_PATIENCE changes it.
patience=${QUELLON_TEST_PATIENCE:-60}

# wait_for SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds;
# false once SECONDS have passed.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# traced FILE PATTERN: the program's trace FILE has a line that PATTERN
# (a grep -E pattern) matches; false while the file is not there.
traced() { grep -q -E "$2" "$1" 2>/dev/null; }

# start_display FOLDER [WxH]: an Xvfb (640x480 unless told) on a free display
# number (it writes the number to fd 3), exported as DISPLAY.
start_display() {
  local folder=$1 size=${2:-640x480}
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
  pids+=($!)
  wait_for "$patience" test -s "$folder/display" || true
  [ -s "$folder/display" ] || { cat "$folder/xvfb.log" >&2; echo "FAIL: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$(cat "$folder/display")
  unset QT_QPA_PLATFORM
}

# hold_display FOLDER: a client that stays connected until the test ends. An X
# server resets when its last client leaves, forgetting its keyboard map, and
# refuses the clients that connect meanwhile: a program started just after a
# probe came and went would find no display.
hold_display() {
  xprop -root -spy _QUELLON_NONE >"$1/held" 2>&1 &
  pids+=($!)
  wait_for "$patience" grep -q _QUELLON_NONE "$1/held" ||
    { echo "FAIL: no client can connect to the display: $(cat "$1/held")" >&2; exit 1; }
}

# visible TITLE: the ids of the mapped windows titled TITLE.
visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }

# focus TITLE: waits for the mapped window titled TITLE, gives it the focus
# and prints its id. Only a mapped window can take the focus.
focus() {
  local id
  id=$(timeout "$patience" xdotool search --sync --onlyvisible --name "^$1\$" | head -1) || true
  [ -n "$id" ] || return 1
  wait_for "$patience" xdotool windowfocus --sync "$id" 2>/dev/null || return 1
  echo "$id"
}

# locked_pieces TRACE: how many pieces have locked, by the program's trace.
locked_pieces() { grep -c ' locked$' "$1" || true; }

# play_pieces RECORD_GAME TRACE OVER...: types the keys of RECORD_GAME (as
# tests/wine/record_game.txt), each piece's once the piece before it has
# locked, until they are all in or the command OVER tells that the game
# has ended; sets `played` to the pieces typed. The record game ends the
# same if a piece's keys come late (record_game.txt).
play_pieces() {
  local game=$1 trace=$2 keys k before deadline
  shift 2
  played=0
  read -r -a keys <<<"$(awk '$1 == "keys" { $1 = ""; print }' "$game" | tr '\n' ' ')"
  for k in "${keys[@]}"; do
    before=$(locked_pieces "$trace")
    xdotool type --delay 5 "$k"
    played=$((played + 1))
    deadline=$((SECONDS + patience))
    while [ "$(locked_pieces "$trace")" = "$before" ]; do
      "$@" && return 0
      [ "$SECONDS" -lt "$deadline" ] || fail "piece $played neither locked nor ended the game"
      sleep 0.01
    done
  done
}
