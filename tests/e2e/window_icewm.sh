#!/usr/bin/env bash
# The window under icewm, which reads the Motif hints' functions for what it
# allows and their decorations for the frame: neither minimising nor
# maximising nor resizing is allowed, closing is. icewm offers full screen to
# every window and obeys any client's resize request, whatever the size hints
# say: the window undoes both at once, so that after Alt+F11 (icewm's full
# screen) and another client's request for 500 x 500 it stands where it stood,
# at its own size. The manager's close on the record's name box (Alt+F4) takes
# the name typed so far; Alt+F4 on the window ends the program.
#   window_icewm.sh QUELLON QUELLON-PROBE
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
for tool in icewm xprop xev xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
# icewm with no configuration of the user's.
start_manager icewm env HOME="$work" icewm --replace

allowed() { xprop -id "$window" _NET_WM_ALLOWED_ACTIONS 2>/dev/null | grep -q '_NET_WM_ACTION_CLOSE'; }
check_actions() {
  wait_for "$patience" allowed || fail "$1: icewm does not allow closing: $(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)"
  local actions
  actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
  for action in MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE; do
    [[ $actions != *_NET_WM_ACTION_$action* ]] || fail "$1: icewm allows $action: $actions"
  done
}

# geometry: the window's place on the screen and its size, as X,Y WxH.
geometry() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width/ { w = $NF } /^ *Height/ { h = $NF } END { print x "," y " " w "x" h }'
}
# seen FILE PATTERN: what xev or xprop logged so far matches PATTERN.
seen() { grep -q -E "$2" "$1"; }
as_before() { [ "$(geometry)" = "$before" ] && ! xprop -id "$window" _NET_WM_STATE | grep -q FULLSCREEN; }

export QUELLON_TRACE=$work/trace
start_game env QUELLON_SEED="$record_seed"
check_actions "at start"
before=$(geometry)
# What happens to the window on its way, as the X server tells it.
xprop -id "$window" -spy _NET_WM_STATE >"$work/states.log" 2>&1 &
pids+=($!)
xev -id "$window" -event structure -event property >"$work/configures.log" 2>&1 &
pids+=($!)
# The window undoes full screen at once: a watcher not yet listening when it
# comes would miss it. xprop prints the state as it starts; xev is known to
# listen once it has seen a property of our own change.
wait_for "$patience" test -s "$work/states.log" || fail "xprop did not start watching the window"
listening() {
  xprop -id "$window" -f _QUELLON_TEST 8s -set _QUELLON_TEST "$SECONDS"
  seen "$work/configures.log" '_QUELLON_TEST'
}
wait_for "$patience" listening || fail "xev did not start watching the window"
wait_for "$patience" timeout 5 xdotool windowactivate --sync "$window" 2>/dev/null ||
  fail "icewm does not make the window active"
xdotool key alt+F11
wait_for "$patience" seen "$work/states.log" FULLSCREEN || fail "icewm took no notice of Alt+F11"
left_full_screen() { [[ $(tail -1 "$work/states.log") != *FULLSCREEN* ]] && as_before; }
wait_for "$patience" left_full_screen ||
  fail "after Alt+F11 the window stands at $(geometry), not at $before: $(xprop -id "$window" _NET_WM_STATE)"
echo "ok: Alt+F11 made the window full screen for a moment; it is back at $before"
xdotool windowsize "$window" 500 500
wait_for "$patience" seen "$work/configures.log" 'width 500, height 500' || fail "icewm did not obey the resize to 500 x 500"
wait_for "$patience" as_before || fail "after a resize to 500 x 500 the window stands at $(geometry), not at $before"
echo "ok: another client's resize to 500 x 500 was obeyed by icewm and undone; the window is back at $before"

to_name_box
window=$name_box close_by_manager
wait_for "$patience" eval '[ -n "$(visible Question)" ]' || fail "no lose question after the name box was closed"
holds_record Ed || fail "the name box closed by icewm with Ed typed left game.dat: $(od -An -c "$work/game.dat" 2>&1)"
echo "ok: the name box closed by icewm's Alt+F4 with Ed typed kept the record: $(tr -d '\r' <"$work/game.dat")"
xdotool windowfocus --sync "$(visible Question | head -1)" && xdotool key n
expect_exit

start_game
check_actions "at start"
close_by_manager
expect_exit
echo "ok: under icewm: neither minimise nor maximise nor resize allowed, Alt+F4 ended the program"
