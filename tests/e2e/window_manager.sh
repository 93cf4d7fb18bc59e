#!/usr/bin/env bash
# The window under a real window manager (openbox): the hints ask for no
# minimise, no maximise and no resizing, the window cannot be resized or
# maximised, it sits at its design position, and the manager's close (Alt+F4) ends the
# program with status 0 without writing game.dat.
#
# Openbox keeps a minimise button on every normal window whatever the hints
# say: it ignores the Motif bits for minimising and maximising on purpose,
# drops the minimise button only for toolbar and menu windows (which leave
# the taskbar), and draws the maximise button disabled, not hidden, unless its
# user hides disabled buttons. So this test reads the hints that the program
# sets and the actions that openbox allows; window_buttons.sh looks at the
# buttons under a manager that honours the hints.
#   window_manager.sh QUELLON QUELLON-PROBE
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
for tool in openbox xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
start_manager openbox openbox

start_game
# Motif hints: flags, functions, decorations.
read -r flags functions decorations < <(xprop -id "$window" _MOTIF_WM_HINTS |
  sed -n 's/.*= \(0x[0-9a-f]*\), \(0x[0-9a-f]*\), \(0x[0-9a-f]*\),.*/\1 \2 \3/p')
[ -n "${decorations:-}" ] || fail "no Motif hints on the window"
(( flags & 3 )) || fail "the Motif hints set neither functions nor decorations: $flags"
(( !(functions & 0x18) )) || fail "the Motif hints allow minimising or maximising: functions $functions"
(( !(decorations & 0x60) )) || fail "the Motif hints ask for a minimise or maximise button: decorations $decorations"
(( functions & 0x20 )) || fail "the Motif hints do not allow closing: functions $functions"
(( !(functions & 0x03) )) || fail "the Motif hints allow resizing: functions $functions"
(( !(decorations & 0x05) )) || fail "the Motif hints ask for resize handles: decorations $decorations"
allowed=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
for action in MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE; do
  [[ $allowed != *_NET_WM_ACTION_$action* ]] || fail "openbox allows $action: $allowed"
done
[[ $allowed == *_NET_WM_ACTION_CLOSE* ]] || fail "openbox does not allow closing: $allowed"
# The design position is the window's outer top left corner: the client's
# less the frame's left and top extents.
read -r left _ top _ < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ,)
frame=$(xwininfo -id "$window" | awk -v l="$left" -v t="$top" '/Absolute upper-left X/ { x = $4 - l } /Absolute upper-left Y/ { y = $4 - t } END { print x "," y }')
[ "$frame" = 239,118 ] || fail "the window's frame is at $frame, not at its design position 239,118"
poll 10 '/^board-red 0$/' || fail "the board is not empty at start"
close_by_manager
expect_exit
[ ! -e "$work/game.dat" ] || fail "closing wrote game.dat"
echo "ok: under openbox: no minimise or maximise in the hints, no maximise or resize allowed, frame at $frame, Alt+F4 ended the program"
