#!/usr/bin/env bash
# The window's title bar under a window manager that honours the Motif hints
# and the fixed size (metacity): the manager itself allows neither minimising
# nor maximising nor resizing, and the title bar shows one button, the close
# box, where an ordinary window (xmessage) under the same manager shows three;
# at scale 1.5 the window is exactly the size that its hints fix.
# Metacity runs with settings of its own that put every button on the bar.
#   window_buttons.sh QUELLON QUELLON-PROBE
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
for tool in metacity xprop xwininfo xmessage; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$work/config/glib-2.0/settings"
printf '[org/gnome/desktop/wm/preferences]\nbutton-layout=%s\n' "':minimize,maximize,close'" \
  >"$work/config/glib-2.0/settings/keyfile"
start_manager metacity env XDG_CONFIG_HOME="$work/config" GSETTINGS_BACKEND=keyfile metacity --replace

# allowed WINDOW: the actions that the manager allows, once it has said.
allowed() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null | grep -q '_NET_WM_ACTION_CLOSE'; }
# marks WINDOW NAME: the separate marks on the right half of its title bar
# (the band above the client, as high as the frame's top extent), from a
# little past the middle, where the centred title has ended, to the end.
# The grabs stay in QUELLON_TEST_SHOTS when it names a folder.
marks() {
  local top x y w
  top=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | cut -d, -f3 | tr -d ' ')
  [ "${top:-0}" -gt 8 ] || fail "no title bar above window $1: frame extents '$top'"
  read -r x y w < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } /Width/ { w = $2 } END { print x, y, w }')
  # A band inside the bar, clear of its rounded corners and its lower edge.
  "$probe" --ink $((x + w / 2 + 45)) $((y - top + 4)) $((w / 2 - 49)) $((top - 8)) "${QUELLON_TEST_SHOTS:-$work}/$2.png" | sed -n 's/^ink-marks //p'
}

# An ordinary window first: the measure must see its three buttons.
xmessage -geometry 400x100+10+10 -title Ordinary ordinary >/dev/null 2>&1 &
pids+=($!)
ordinary=$(focus Ordinary) || fail "no xmessage window"
wait_for "$patience" allowed "$ordinary" || fail "metacity set no allowed actions on the xmessage window"
ordinary_actions=$(xprop -id "$ordinary" _NET_WM_ALLOWED_ACTIONS)
[[ $ordinary_actions == *_NET_WM_ACTION_MINIMIZE* ]] || fail "metacity does not allow minimising an ordinary window: $ordinary_actions"
ordinary_marks=$(marks "$ordinary" ordinary)
[ "$ordinary_marks" = 3 ] || fail "the ordinary window's title bar shows $ordinary_marks buttons at its right end, not 3"

start_game
wait_for "$patience" allowed "$window" || fail "metacity set no allowed actions on the window"
actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
for action in MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE; do
  [[ $actions != *_NET_WM_ACTION_$action* ]] || fail "metacity allows $action: $actions"
done
game_marks=$(marks "$window" game)
[ "$game_marks" = 1 ] || fail "the window's title bar shows $game_marks buttons at its right end, not the close box alone"
close_by_manager
expect_exit

# At scale 1.5 the hints count in steps of two device pixels; the manager
# keeps to them, and the window must still be the size they fix.
start_game env QT_SCALE_FACTOR=1.5
wait_for "$patience" allowed "$window" || fail "metacity set no allowed actions on the window at scale 1.5"
size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w " by " h }')
fixed=$(xprop -id "$window" WM_NORMAL_HINTS | sed -n 's/.*minimum size: //p')
[ "$size" = "$fixed" ] || fail "at scale 1.5 the window is $size, its fixed size $fixed"
close_by_manager
expect_exit
echo "ok: under metacity: the window allows neither minimise nor maximise nor resize and shows one button (an ordinary window three); at scale 1.5 it is $size, its fixed size"
