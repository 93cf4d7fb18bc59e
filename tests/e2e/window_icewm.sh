#!/usr/bin/env bash
# The window under icewm, which reads the Motif hints' functions for what it
# allows and their decorations for the frame: neither minimising nor
# maximising nor resizing is allowed, closing is; Alt+F4 then ends the program.
#   window_icewm.sh QUELLON QUELLON-PROBE
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
for tool in icewm xprop; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
# icewm with no configuration of the user's.
HOME=$work icewm --replace >"$work/icewm.log" 2>&1 &
pids+=($!)
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for "$patience" managed || fail "icewm did not start: $(cat "$work/icewm.log")"

allowed() { xprop -id "$window" _NET_WM_ALLOWED_ACTIONS 2>/dev/null | grep -q '_NET_WM_ACTION_CLOSE'; }
check_actions() {
  wait_for "$patience" allowed || fail "$1: icewm does not allow closing: $(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)"
  local actions
  actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
  for action in MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE; do
    [[ $actions != *_NET_WM_ACTION_$action* ]] || fail "$1: icewm allows $action: $actions"
  done
}

start_game
check_actions "at start"
close_by_manager
expect_exit
echo "ok: under icewm: neither minimise nor maximise nor resize allowed, Alt+F4 ended the program"
