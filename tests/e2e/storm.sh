#!/usr/bin/env bash
# A storm of random keys and menu choices at the real program: F2, the six
# command characters from either keyboard, other characters, control keys,
# held keys and bursts, the Speed levels and the Help boxes. Every box that
# opens is answered (the lose question with Yes, so that play goes on; the
# name box with a random name). The program must live through it, end on F3
# with status 0, and the sanitizers must have nothing to say.
#   storm.sh QUELLON QUELLON-PROBE [SECONDS [SEED]]
# SECONDS (default 20, or STORM_SECONDS) is the storm's length; SEED (or
# STORM_SEED) fixes the choice of keys, so that a run can be repeated.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
command -v xwininfo >/dev/null || { echo "skipped: xwininfo is not installed"; exit 77; }

seconds=${3:-${STORM_SECONDS:-20}}
seed=${4:-${STORM_SEED:-2026}}
RANDOM=$seed
echo "storm: $seconds s, seed $seed"

# The sanitizers write to files of their own, so that nothing they say can
# hide in the program's output.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:log_path=$work/sanitizer"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:log_path=$work/sanitizer"
export QUELLON_TRACE=$work/trace

# Keys go to whichever window of the program has the focus, so a key meant
# for the board may reach a box that opened a moment before. Left out, then,
# is every key that would answer the lose question No (n, Escape, and Tab or
# Left/Right to the No button), since No ends the program; Alt and F10 too,
# which could take the menu bar to Quit, and Up, End and Page Down, which
# reach Quit in a menu left open; F3 is Quit itself. What a box may catch of
# the rest (Return, space, Down) answers Yes or nothing.
commands=(1 1 1 1 4 5 6 KP_1 KP_1 KP_4 KP_5 KP_6)
seldom=(minus plus KP_Subtract KP_Add)
printable=(a b B q x y Y z 0 2 3 7 8 9 KP_0 KP_7 KP_9 KP_Multiply KP_Divide KP_Decimal space
           quotedbl apostrophe backslash comma period slash semicolon equal bracketleft at numbersign
           dollar percent asciitilde grave ampersand asterisk parenleft underscore bar question less)
control=(Down Home Prior Insert Delete BackSpace Return KP_Enter F1 F4 F5 F6 F7 F8 F9 F11 F12 Shift_L Control_L Super_L Menu Pause Print
         Caps_Lock Num_Lock ctrl+4 ctrl+a ctrl+b shift+F2 ctrl+F2 shift+Return ctrl+shift+6 shift+KP_4)
held=(1 4 5 6)
names=("e2e" "O'Brien" '"quoted"' "小明" "名 前" "a,b\"c" "<b>bold</b>" "" "x x x x x x x x x x x x x x x x x x")

sent=0
pick() { r=$((RANDOM % $1)); }
press() {  # press KEY...: typed at the game's window
  xdotool key --window "$window" --delay 1 "$@" 2>/dev/null || true
  sent=$((sent + $#))
}

# Menus open from a click on "Game" at the left of the bar; Down and Return
# reach every item but Quit, which lies three Downs away, and neither can
# answer a lose question No, should one open meanwhile. Pointing further
# right along the bar takes the Help menu.
click_bar() {  # click_bar X: clicks the menu bar X pixels from the left
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove "$((X + $1))" "$((Y + 8))" click 1 2>/dev/null || true
}
point_bar() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove "$((X + $1))" "$((Y + 8))" 2>/dev/null || true
}
popups() {  # the ids of the open menus
  local id
  for id in $(xdotool search --onlyvisible --classname '^quellon$' 2>/dev/null); do
    [[ $id != "$window" && $(xwininfo -id "$id" 2>/dev/null) == *'Override Redirect State: yes'* ]] && echo "$id"
  done
  return 0
}
popup_open() { [ -n "$(popups)" ]; }
# until_popups AWK: waits up to two seconds for the open menus (one id a
# line) to make the awk program AWK succeed.
until_popups() {
  for _ in $(seq 40); do popups | awk "$1" && return 0; sleep 0.05; done
  return 1
}
# Waits for the menu to open; a box may hold the window, and then it does not.
open_game_menu() {
  click_bar 20
  until_popups 'END { exit NR != 1 }'
}
# Clicks on the board's bottom left corner, far from any box, until no menu
# is open: a click that comes before the menu holds the pointer misses it.
close_menus() {
  local quiet=0 deadline=$((SECONDS + patience))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if popup_open; then
      quiet=0
      eval "$(xdotool getwindowgeometry --shell "$window")"
      xdotool mousemove "$((X + 4))" "$((Y + HEIGHT - 4))" click 1 2>/dev/null || true
    else
      quiet=$((quiet + 1))
      [ "$quiet" -ge 3 ] && return 0
    fi
    sleep 0.05
  done
  fail "a menu does not close"
}

declare -A answered=()
gone() {  # gone ID: the box has closed
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || return 0
  [[ $info != *'Map State: IsViewable'* ]]
}
# Answers every box that is open, each by its title.
answer_boxes() {
  local id title keys
  for id in $(xdotool search --onlyvisible --name '^(提示|帮助|信息|Question|Quellon)$' 2>/dev/null); do
    [ "$id" = "$window" ] && continue
    title=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    case $title in
      Question) keys=(Return) ;;  # Yes: a fresh game
      提示) keys=(Return) ;;  # Yes or No, both go on
      帮助 | 信息) keys=(Return) ;;
      Quellon)
        # The menus' pop-ups bear the program's name too.
        [[ $(xwininfo -id "$id" 2>/dev/null) == *'Override Redirect State: yes'* ]] && continue
        pick ${#names[@]}
        xdotool windowfocus "$id" 2>/dev/null || true
        xdotool type --window "$id" --delay 2 -- "${names[$r]}" 2>/dev/null || true
        pick 4
        if [ $r = 0 ]; then xdotool key --window "$id" Escape 2>/dev/null || true; fi  # no name
        keys=(Return) ;;
      *) continue ;;
    esac
    answered[$title]=$((${answered[$title]:-0} + 1))
    # A key goes to the window that holds the focus, which a held key or F2
    # may have given back to the board; and one that comes while the box is
    # still being set up can go unheard. So the box takes the focus, and
    # Return is given again until it closes. It answers Yes to a box that
    # may have come next.
    local deadline=$((SECONDS + patience)) i=0
    while [ "$SECONDS" -lt "$deadline" ]; do
      i=$((i + 1))
      if [ $((i % 20)) = 1 ]; then
        xdotool windowfocus "$id" 2>/dev/null || true
        xdotool key --window "$id" "${keys[@]}" 2>/dev/null || true
      fi
      gone "$id" && break
      sleep 0.05
    done
    gone "$id" || fail "the box \"$title\" does not close when answered"
  done
}

alive() {
  kill -0 "$game_pid" 2>/dev/null && return 0
  grep -q -E ' menu (quit|close)$' "$work/trace" && tail -25 "$work/trace" >&2 && fail "the storm chose Quit (a fault of the storm)"
  fail "the program ended during the storm"
}

start_game
press F2  # a game from the start, whatever the draws
end=$((SECONDS + seconds))
while [ "$SECONDS" -lt "$end" ]; do
  answer_boxes
  alive
  # Out of 322: restarts (F2, New, "-") are rare, or no game would last
  # until it is lost.
  pick 322
  if [ $r -lt 1 ]; then
    # A shortcut acts only in the active window.
    xdotool windowfocus "$window" 2>/dev/null || true
    press F2
  elif [ $r -lt 3 ]; then
    pick ${#seldom[@]}; press "${seldom[$r]}"
  elif [ $r -lt 163 ]; then
    keys=()
    pick 6
    for _ in $(seq $((r + 1))); do pick ${#commands[@]}; keys+=("${commands[$r]}"); done
    press "${keys[@]}"
  elif [ $r -lt 203 ]; then
    pick ${#printable[@]}; press "${printable[$r]}"
  elif [ $r -lt 243 ]; then
    pick ${#control[@]}; press "${control[$r]}"
  elif [ $r -lt 275 ]; then
    # A burst as fast as the display takes it.
    pick ${#commands[@]}; key=${commands[$r]}
    pick 40; count=$((r + 5))
    xdotool key --window "$window" --repeat "$count" --delay 0 "$key" 2>/dev/null || true
    sent=$((sent + count))
  elif [ $r -lt 291 ]; then
    # Held down: the display repeats it.
    pick ${#held[@]}; key=${held[$r]}
    xdotool windowfocus "$window" 2>/dev/null || true
    xdotool keydown "$key" 2>/dev/null || true
    pick 5; sleep "0.$((r + 3))"
    xdotool keyup "$key" 2>/dev/null || true
    sent=$((sent + 1))
  elif [ $r -lt 311 ]; then
    # Each key waits for the menu it is meant for: a Down that came early to
    # the Game menu could make it three, and three reach Quit.
    pick 4; level=$r
    if open_game_menu; then
      press Down Down Return  # Return on Speed opens it at level1
      until_popups 'END { exit NR != 2 }' && press $(for _ in $(seq "$level"); do echo Down; done) Return
    fi
    close_menus
  elif [ $r -lt 321 ]; then
    pick 2; down=$r
    if open_game_menu; then
      game_menu=$(popups)
      point_bar 80
      until_popups "\$1 != $game_menu { other = 1 } END { exit !other }" && press Down $([ "$down" = 1 ] && echo Down) Return  # About or Key
    fi
    close_menus
  else
    open_game_menu && press Down Return  # New
    close_menus
  fi
done

# Whatever the storm left open is answered, then F3 ends the program.
deadline=$((SECONDS + patience))
while [ "$SECONDS" -lt "$deadline" ]; do
  alive
  answer_boxes
  close_menus
  xdotool windowfocus "$window" 2>/dev/null || true
  sleep 0.2
  xdotool key --window "$window" F3 2>/dev/null || true
  wait_for 5 ended && break
done
kill -0 "$game_pid" 2>/dev/null && fail "the program does not end on F3 after the storm"
status=0
wait "$game_pid" || status=$?
[ "$status" = 0 ] || fail "the program exited with status $status"
if compgen -G "$work/sanitizer*" >/dev/null; then
  cat "$work"/sanitizer* >&2
  fail "the sanitizers reported the above"
fi
! grep -q -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$work/log" || fail "the sanitizers reported"

count() { grep -c -E " $1\$" "$work/trace" || true; }
levels=$(count 'menu level[1-4]')
[ "$levels" -gt 0 ] || fail "no Speed level reached the game"
boxes=$(for t in "${!answered[@]}"; do echo -n " $t ${answered[$t]}"; done)
echo "keys sent: $sent; reached the game: $(count 'key U\+[0-9A-F]+') characters," \
  "$(count 'menu new') New, $levels Speed levels, $(count 'menu (about|key)') Help boxes," \
  "$(count 'tick [0-9]+ locked') pieces locked; boxes answered:${boxes:- none}"
echo "ok: the program lived through the storm, ended on F3 with status 0, and the sanitizers said nothing"
