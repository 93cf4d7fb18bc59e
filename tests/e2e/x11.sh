# Sourced by the tests that drive the real program: a display of its own and
# its windows found by title. The caller keeps `pids` (killed at its exit)
# and a scratch folder.

# start_display FOLDER [WxH]: an Xvfb (640x480 unless told) on a free display
# number (it writes the number to fd 3), exported as DISPLAY.
start_display() {
  local folder=$1 size=${2:-640x480}
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.05; done
  [ -s "$folder/display" ] || { cat "$folder/xvfb.log" >&2; echo "FAIL: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$(cat "$folder/display")
  unset QT_QPA_PLATFORM
}

# visible TITLE: the ids of the mapped windows titled TITLE.
visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }

# focus TITLE: waits for the mapped window titled TITLE, gives it the focus
# and prints its id. Only a mapped window can take the focus.
focus() {
  local id
  id=$(timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" | head -1) || true
  [ -n "$id" ] || return 1
  for _ in $(seq 50); do
    xdotool windowfocus --sync "$id" 2>/dev/null && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
