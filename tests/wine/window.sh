#!/usr/bin/env bash
# The Windows program under Wine on an Xvfb of its own, driven by real key
# presses (xdotool) and measured from screenshots (probe.py) and from what
# Windows says about its windows (quellon-window-facts.exe).
#   window.sh CHECK RUN_SH PREFIX QUELLON_EXE INSPECT_EXE SIM...
# CHECK is one of: look, play, hold, quit, record, unwritten, logout, closebox, readonly, dpi, copies,
# winmm (with the stand-in DLL in QUELLON_WINMM_STANDIN and its control program
# in QUELLON_WINMM_IMPORTER), msi (with the installers in QUELLON_MSI and
# QUELLON_NEWER_MSI). SIM is the command of a
# quellon-sim that plays the record game for the bytes to expect.
set -euo pipefail
check=$1 run_sh=$2 prefix=$3 game=$4 facts=$5
shift 5
own_prefix=$prefix
sim=("$@")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=/usr/bin/python3
[ -x "$python" ] || python=python3

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
window=
game_pid=
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  WINEPREFIX=$own_prefix "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -n "$window" ] && echo "-- last look: $(probe 2>&1 | tr '\n' ';')" >&2
  [ -f "$work/trace" ] && { echo "-- trace:" >&2; tail -20 "$work/trace" >&2; }
  echo "-- program output:" >&2
  cat "$work/log" >&2 2>/dev/null || true
  exit 1
}

source "$here/../e2e/x11.sh"
# Copies cascade down a screen where more than one step fits.
if [ "$check" = copies ]; then start_display "$work" 1024x768; else start_display "$work"; fi

folder=$work/program
mkdir -p "$folder"
cp "$game" "$folder/quellon.exe"
for sound in fire.wav applause.wav; do
  [ -f "$(dirname "$game")/$sound" ] && cp "$(dirname "$game")/$sound" "$folder/"
done

wine_run() { bash "$run_sh" "$prefix" "$@"; }
probe() { "$python" "$here/probe.py" "$window" "$work/shot.png"; }
window_facts() { wine_run "$facts" | tr -d '\r'; }

# start_game [ENV...]: starts the program in its folder and focuses its window.
start_game() {
  : >"$work/trace"
  chmod 666 "$work/trace"
  (cd "$folder" && exec env QUELLON_TRACE="$work/trace" "$@" bash "$run_sh" "$prefix" ./quellon.exe) \
    >"$work/log" 2>&1 &
  game_pid=$!
  pids+=($game_pid)
  window=$(focus Quellon) || fail "no window titled Quellon takes the focus"
  # The first paint is in the trace once the window shows.
  wait_for "$patience" grep -q ' painted$' "$work/trace" && return 0
  fail "the window never painted"
}

# poll SECONDS CONDITION: probes the window until the awk condition holds.
poll() {
  local seconds=$1 condition=$2 look
  for _ in $(seq $((seconds * 10))); do
    look=$(probe) || fail "the probe could not grab the window"
    echo "$look" | awk "$condition { found = 1 } END { exit !found }" && return 0
    sleep 0.1
  done
  return 1
}

# expect_exit: the program ends, with status 0.
expect_exit() {
  wait_for "$patience" eval '! kill -0 "$game_pid" 2>/dev/null' || true
  kill -0 "$game_pid" 2>/dev/null && fail "the program did not end"
  wait "$game_pid" || fail "the program exited with status $?"
}

locks() { locked_pieces "$work/trace"; }

# A box of the game, found by its title among the windows that Wine maps.
box_id() { visible "$1" | grep -v -x "$window" | head -1; }

# record_game [logout|close]: plays the recorded game to its record, typing the
# name e2e, and answers No to the lose question; with logout, types only "lo"
# and ends the session while the name box is open; with close, types "lo" and
# closes the name box as another program would (WM_CLOSE), then answers No.
# Prints the number of pieces played and whether a name was typed.
record_game() {
  # Keys that came after their piece had ended the game are in the box.
  clear_box() { xdotool key End shift+Home BackSpace; }
  box_holds() { window_facts | grep -q -x -F "box-edit $1"; }
  game_over() { [ -n "$(box_id Quellon)" ] || [ -n "$(box_id Question)" ]; }
  local logout=${1:-} named=0
  xdotool key F2
  play_pieces "$here/record_game.txt" "$work/trace" game_over
  local until=$((SECONDS + patience))
  while [ "$SECONDS" -lt "$until" ]; do
    if [ "$named" = 0 ] && id=$(box_id Quellon) && [ -n "$id" ]; then
      if [ "$logout" = logout ]; then
        xdotool windowfocus --sync "$id" && clear_box && xdotool type lo
        # The letters are in the box before the session ends.
        wait_for "$patience" box_holds lo || fail "the name box never held lo: $(window_facts | grep '^box')"
        wine_run "$facts" --end-session >/dev/null || fail "quellon-window-facts finds no window"
        echo "$played 1"
        return 0
      fi
      if [ "$logout" = close ]; then
        xdotool windowfocus --sync "$id" && clear_box && xdotool type lo
        wait_for "$patience" box_holds lo || fail "the name box never held lo: $(window_facts | grep '^box')"
        wine_run "$facts" --close-box >/dev/null || fail "quellon-window-facts finds no window"
        named=1
        continue
      fi
      xdotool windowfocus --sync "$id" && clear_box && xdotool type e2e && xdotool key Return
      named=1
    fi
    if id=$(box_id Question) && [ -n "$id" ]; then
      xdotool windowfocus --sync "$id" && xdotool key n
      echo "$played $named"
      return 0
    fi
    sleep 0.1
  done
  fail "no lose question after $played pieces"
}

# The line that quellon-sim saves for the same seed and keys.
expected_record() {
  local script=$work/record.script
  {
    echo "name ${1:-e2e}"
    echo "answer no"
    echo "new"
    awk '$1 == "keys" { for (i = 2; i <= NF; i++) print "type " $i "\nland" } END { print "land" }' "$here/record_game.txt"
  } >"$script"
  mkdir -p "$work/sim"
  "${sim[@]}" --dir "$work/sim" --seed "$(awk '$1 == "seed" { print $2 }' "$here/record_game.txt")" "$script" \
    >"$work/sim.out" || fail "quellon-sim could not play the record game: $(tail -3 "$work/sim.out")"
  cat "$work/sim/game.dat"
}

seed=$(awk '$1 == "seed" { print $2 }' "$here/record_game.txt")

case $check in
look)
  start_game
  look=$(window_facts) || fail "quellon-window-facts finds no window"
  expected=$(cat <<'LIST'
window Quellon
style fixed minimize=0 maximize=0 sysmenu=1
client 268 320
LIST
)
  [ "$(echo "$look" | tr -d '\r')" = "$expected" ] || fail "the window is not as designed:
$(diff <(echo "$expected") <(echo "$look" | tr -d '\r') || true)"
  # Menus and icon, as the program's own trace reads them from Windows.
  look=$(sed -n 's/^[0-9]* \(item .*\|icon .*\)$/\1/p' "$work/trace")
  expected=$(cat <<'LIST'
item Game
item Game > New	F2
item Game > Speed
item Game > Speed > level1
item Game > Speed > level2
item Game > Speed > level3
item Game > Speed > level4
item Game > -
item Game > Quit	F3
item Help
item Help > About
item Help > Key
icon 32 32
LIST
)
  [ "$(echo "$look" | tr -d '\r')" = "$expected" ] || fail "the window is not as designed:
$(diff <(echo "$expected") <(echo "$look" | tr -d '\r') || true)"
  grep -q -x 'board-red 0' <<<"$(probe)" || fail "the board is not empty at start"
  # The Song face: SimSun where Windows has it, else the one the program carries.
  face=$(sed -n 's/^[0-9]* face //p' "$work/trace" | head -1)
  if grep -q -i '^simsun' <<<"$(ls "$prefix/drive_c/windows/Fonts" 2>/dev/null)"; then want_face=SimSun; else want_face="Quellon Song"; fi
  [ "$face" = "$want_face" ] || fail "the labels' face is '$face', not '$want_face'"
  xdotool key F3
  expect_exit
  echo "ok: caption, fixed frame, client area 268 x 320, icon and menus as designed"
  ;;

play)
  start_game
  xdotool key F2
  poll "$patience" '/^board-red 4 / { b = 1 } /^preview-red 4 / && b' || fail "F2 did not show four red cells on the board and four in the preview"
  # The fast drop: the piece locks on the floor, rows 18 and 19.
  xdotool key 1
  wait_for "$patience" eval '[ "$(locks)" -ge 1 ]' || true
  [ "$(locks)" -ge 1 ] || fail "1 did not lock the piece"
  look=$(probe)
  cells=$(echo "$look" | awk '/^board-red/ { for (i = 3; i <= NF; i++) print $i }')
  [ "$(echo "$cells" | awk -F, '$1 >= 18' | wc -l)" -ge 4 ] || fail "the piece did not lock at the bottom: $look"
  # The pause box holds the game: nothing moves, no tick runs, until it is answered.
  xdotool key plus
  wait_for "$patience" eval '[ -n "$(box_id 提示)" ]' || true
  [ -n "$(box_id 提示)" ] || fail "+ opened no pause box"
  grep -q -x 'box 提示   暂停....' <<<"$(window_facts)" || fail "the pause box is not as designed: $(window_facts | grep '^box')"
  # Its text in glyphs, not in the squares of a face without Chinese.
  read -r -a area <<<"$(window_facts | sed -n 's/^box-text //p' | head -1)"
  [ "${#area[@]}" = 4 ] || fail "no text area in the pause box"
  drawn=$("$python" "$here/drawn.py" "${area[@]}")
  [ "${drawn##* }" = distinct ] || fail "the pause box's 暂停 is drawn as empty squares ($drawn)"
  first=$(probe | grep board-red)
  ticks=$(grep -c ' tick ' "$work/trace" || true)
  sleep 1.5
  [ "$(probe | grep board-red)" = "$first" ] || fail "the board moved under the pause box"
  [ "$(grep -c ' tick ' "$work/trace" || true)" = "$ticks" ] || fail "a drop timer ticked under the pause box"
  xdotool windowfocus --sync "$(box_id 提示)" && xdotool key y
  wait_for "$patience" eval '[ -z "$(box_id 提示)" ]' || true
  poll 5 "!/^board-red/ || \$0 != \"$first\"" || true
  wait_for "$patience" eval '[ "$(grep -c " tick " "$work/trace" || true)" != "$ticks" ]' || true
  [ "$(grep -c ' tick ' "$work/trace" || true)" != "$ticks" ] || fail "the game did not go on after the pause box"
  echo "ok: F2 showed the piece and the preview, 1 locked it at the bottom, + held the game until answered, its text drawn ($drawn)"
  ;;

hold)
  # What reaches the window itself while the pause box is open (a close, a
  # fast drop, a restart) changes nothing, and the game goes on after the box.
  start_game
  xdotool key F2
  poll "$patience" '/^board-red 4 /' || fail "F2 did not start a game"
  xdotool key plus
  wait_for "$patience" eval '[ -n "$(box_id 提示)" ]' || true
  [ -n "$(box_id 提示)" ] || fail "+ opened no pause box"
  first=$(probe | grep board-red)
  ticks=$(grep -c ' tick ' "$work/trace" || true)
  wine_run "$facts" --post >/dev/null || fail "quellon-window-facts finds no window"
  wait_for "$patience" grep -q ' key U+002D$' "$work/trace" || fail "the posted messages never reached the window"
  sleep 0.5  # time for a repaint, had anything changed
  kill -0 "$game_pid" 2>/dev/null && window_facts >/dev/null || fail "a close under the pause box closed the window"
  [ -n "$(box_id 提示)" ] || fail "the pause box went away"
  [ "$(probe | grep board-red)" = "$first" ] || fail "a key under the pause box reached the game"
  [ "$(grep -c ' tick ' "$work/trace" || true)" = "$ticks" ] || fail "a drop timer ticked under the pause box"
  xdotool windowfocus --sync "$(box_id 提示)" && xdotool key y
  wait_for "$patience" eval '[ "$(grep -c " tick " "$work/trace" || true)" != "$ticks" ]' || true
  [ "$(grep -c ' tick ' "$work/trace" || true)" != "$ticks" ] || fail "the game did not go on after the pause box"
  xdotool key F3
  expect_exit
  echo "ok: a close, a 1 and a - sent under the pause box changed nothing; the game went on after it"
  ;;

quit)
  start_game
  xdotool key F2
  poll "$patience" '/^board-red 4 /' || fail "F2 did not start a game"
  xdotool key F3
  expect_exit
  [ ! -e "$folder/game.dat" ] || fail "F3 wrote game.dat"
  [ "$(ls -A "$folder" | sort | tr '\n' ' ')" = "applause.wav fire.wav quellon.exe " ] ||
    fail "F3 left files behind: $(ls -A "$folder")"
  echo "ok: F3 ended the program at once with status 0 and wrote nothing"
  ;;

record)
  want=$(expected_record | od -An -tx1)
  start_game QUELLON_SEED="$seed"
  read -r pieces named <<<"$(record_game)"
  expect_exit
  [ "$named" = 1 ] || fail "the game over asked for no name after $pieces pieces"
  [ -f "$folder/game.dat" ] || fail "no game.dat after the game over"
  got=$(od -An -tx1 "$folder/game.dat")
  [ "$got" = "$want" ] || fail "game.dat holds$got; quellon-sim wrote$want"
  echo "ok: a record after $pieces pieces, game.dat holds the very bytes quellon-sim writes:$got"
  ;;

unwritten)
  # game.dat is a folder, so the record's save fails; the window keeps the
  # record, tries it once more as it ends, and then tells of it in one box,
  # titled as the window, before it goes.
  mkdir -p "$folder/game.dat/held"
  start_game QUELLON_SEED="$seed"
  read -r pieces named <<<"$(record_game)"
  [ "$named" = 1 ] || fail "the game over asked for no name after $pieces pieces"
  wait_for "$patience" eval '[ -n "$(box_id Quellon)" ]' || true
  id=$(box_id Quellon)
  [ -n "$id" ] || fail "no box told of the record that was not written"
  kill -0 "$game_pid" 2>/dev/null || fail "the program ended before its box was answered"
  xdotool windowfocus --sync "$id" && xdotool key Return
  expect_exit
  [ -d "$folder/game.dat" ] || fail "game.dat is no longer the folder that held it"
  tries=$(grep -c 'cannot write .*game.dat' "$work/log" || true)
  [ "$tries" = 2 ] || fail "$tries failed saves on standard error, not the game over's and the end's"
  echo "ok: the record that could not be written was tried again at the end and told of in one box"
  ;;

logout | closebox)
  # The name box with "lo" typed keeps the record with the name typed so far,
  # both at a logout while it is open (the program then ends) and when another
  # program closes it (WM_CLOSE, as its close box sends; the game then goes on
  # to the lose question, answered No).
  how=close
  [ "$check" = logout ] && how=logout
  want=$(expected_record lo | od -An -tx1)
  start_game QUELLON_SEED="$seed"
  read -r pieces named <<<"$(record_game "$how")"
  expect_exit
  [ -f "$folder/game.dat" ] || fail "no game.dat after the $check"
  got=$(od -An -tx1 "$folder/game.dat")
  [ "$got" = "$want" ] || fail "game.dat holds$got; quellon-sim wrote$want"
  echo "ok: the $check after $pieces pieces kept the record with the name typed so far:$got"
  ;;

readonly)
  # Root writes anywhere, so the player is nobody, with a Wine prefix and a
  # home of its own; the program's folder is root's and read-only to them.
  command -v setpriv >/dev/null || { echo "skipped: setpriv is not installed"; exit 77; }
  [ "$(id -u)" = 0 ] || { echo "skipped: needs root to run the player as nobody"; exit 77; }
  home=$work/home
  mkdir -p "$home"
  chown nobody:nogroup "$home"
  chmod 755 "$work" "$folder"
  chmod 644 "$folder"/*
  player_prefix=$home/wine
  prefix=$player_prefix
  run_sh_orig=$run_sh
  # nobody may not reach the clone (below root's home, say): the player runs
  # a copy of the Wine wrapper, and of the fonts' set-up it applies, from the
  # scratch folder.
  cp "$run_sh_orig" "$work/run.sh"
  cp "$(dirname "$run_sh_orig")/../../win32/wine-fonts.sh" "$work/wine-fonts.sh"
  chmod 644 "$work/run.sh" "$work/wine-fonts.sh"
  run_sh=$work/run-as-player.sh
  cat >"$run_sh" <<SCRIPT
#!/bin/sh
exec setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$home" USER=nobody \\
  QUELLON_WINE_FONTS="$work/wine-fonts.sh" bash "$work/run.sh" "\$@"
SCRIPT
  chmod 755 "$run_sh"
  want=$(expected_record)
  start_game QUELLON_SEED="$seed"
  read -r pieces named <<<"$(record_game)"
  expect_exit
  saved=$player_prefix/drive_c/users/nobody/AppData/Roaming/Quellon/game.dat
  [ ! -e "$folder/game.dat" ] || fail "the read-only folder got a game.dat"
  [ -f "$saved" ] || fail "no game.dat in %APPDATA%\\Quellon: $(find "$player_prefix/drive_c/users" -name game.dat)"
  [ "$(cat "$saved")" = "$want" ] || fail "%APPDATA%\\Quellon\\game.dat holds $(od -An -c "$saved")"
  # The next start shows the record: its labels look as they do when the
  # same record lies beside a program in a writable folder.
  start_game
  shown=$(probe | grep -E '^(best|name) ')
  xdotool key F3
  expect_exit
  run_sh=$run_sh_orig prefix=$own_prefix
  chmod 777 "$folder"
  printf '%s' "$want" >"$folder/game.dat"
  start_game
  beside=$(probe | grep -E '^(best|name) ')
  xdotool key F3
  expect_exit
  rm "$folder/game.dat"
  start_game
  none=$(probe | grep -E '^(best|name) ')
  xdotool key F3
  expect_exit
  [ "$shown" = "$beside" ] || fail "the next start does not show the record ($shown; beside: $beside)"
  [ "$shown" != "$none" ] || fail "the labels look the same without a record"
  echo "ok: with a read-only folder the record went to %APPDATA%\\Quellon\\game.dat and the next start showed it"
  ;;

dpi)
  # 144 dpi, in a prefix of its own: everything half as large again, and the
  # design position, which no longer fits the 640 x 480 screen, pulled in.
  prefix=$own_prefix-dpi
  wine_run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 ||
    fail "cannot set the prefix's DPI"
  start_game
  look=$(window_facts) || fail "quellon-window-facts finds no window"
  grep -q -x 'client 402 480' <<<"$look" || fail "the client area is not 268 x 320 scaled to 144 dpi: $look"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 640 ] ||
    fail "the window is not kept on the screen: $WIDTH x $HEIGHT at $X,$Y"
  xdotool key F3
  expect_exit
  WINEPREFIX=$prefix "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k 2>/dev/null || true
  echo "ok: at 144 dpi the client area is 402 x 480 and the window stays on the screen ($X,$Y)"
  ;;

copies)
  # The first copy opens at its design position (239,118 for its frame), a second and a third each a
  # step (24 px) down and right of the one before; once the first has ended,
  # the next copy takes its place.
  at() { eval "$(xdotool getwindowgeometry --shell "$1")"; echo "$X,$Y"; }
  start_copy() {
    local before
    before=$(visible Quellon | sort || true)
    (cd "$folder" && exec bash "$run_sh" "$prefix" ./quellon.exe) >>"$work/copies.log" 2>&1 &
    copy_pid=$!
    pids+=($copy_pid)
    new_window() { copy_window=$(comm -13 <(echo "$before") <(visible Quellon | sort || true) | head -1); [ -n "$copy_window" ]; }
    wait_for "$patience" new_window || fail "copy ${#pids[@]} showed no window: $(cat "$work/copies.log")"
  }
  start_copy
  first_pid=$copy_pid first=$copy_window
  start_copy
  second=$copy_window
  start_copy
  third=$copy_window
  # X holds the client part of Wine's window, some pixels inside its frame.
  read -r x y < <(at "$first" | tr , ' ')
  positions="$(at "$first") $(at "$second") $(at "$third")"
  want="$x,$y $((x + 24)),$((y + 24)) $((x + 48)),$((y + 48))"
  [ "$positions" = "$want" ] || fail "three copies opened at $positions, not at $want"
  # (Wine gives the keys to the copy it holds active, whatever X focuses.)
  kill -s TERM "$first_pid"
  wait_for "$patience" eval '! kill -0 "$first_pid" 2>/dev/null' || fail "SIGTERM did not end the first copy"
  start_copy
  [ "$(at "$copy_window")" = "$x,$y" ] || fail "the copy started after the first had ended opened at $(at "$copy_window")"
  echo "ok: three copies opened at $positions; with the first ended, the next opened at $x,$y"
  ;;

winmm)
  # A winmm.dll beside the program, and Wine told to prefer a native winmm to
  # its own: a program that imports winmm by name loads it (the control, without
  # which this test could not see the fault); the game, through a game with
  # sounds, loads only the one in the system folder.
  export QUELLON_WINEDLLOVERRIDES=winmm=n,b
  cp "$QUELLON_WINMM_STANDIN" "$QUELLON_WINMM_IMPORTER" "$folder/"
  mark=$folder/winmm-standin-loaded
  (cd "$folder" && wine_run ./winmm-importer.exe) >>"$work/log" 2>&1 || fail "the control program failed"
  [ -e "$mark" ] || fail "a program that imports winmm did not load the stand-in beside it"
  rm "$mark" "$folder/winmm-importer.exe"
  start_game QUELLON_SEED="$seed"
  read -r pieces named <<<"$(record_game)"
  expect_exit
  [ -f "$folder/game.dat" ] || fail "no game.dat after the game over"
  sounds=$(grep -c ' sound [a-z]*[.]wav$' "$work/trace" || true)
  [ "$sounds" -ge 1 ] || fail "the game played no sound through winmm: $(grep -E ' (sound|silent) ' "$work/trace" | head -3)"
  [ ! -e "$mark" ] || fail "the game loaded the winmm.dll that lay beside it"
  echo "ok: a program importing winmm loaded the stand-in; the game played $sounds sounds in $pieces pieces and did not"
  ;;

msi)
  # Installed per user as a player would, played to a record, upgraded and
  # removed: the record stays through both.
  windows_path() { echo "Z:${1//\//\\}"; }
  msiexec() { wine_run msiexec "$@" /qn >>"$work/log" 2>&1; }
  user_dir=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -1)
  installed=$user_dir/AppData/Local/Programs/Quellon
  shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quellon.lnk"
  entry() { wine_run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
    tr -d '\r' | awk '/^HKEY/ { key = $0 } /DisplayName +REG_SZ +Quellon$/ { print key }'; }
  entry_value() { wine_run reg query "$(entry)" /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n { $1 = $2 = ""; sub(/^ +/, ""); print }'; }
  # A run that failed half-way leaves nothing for this one to trip on.
  msiexec /x "$(windows_path "$QUELLON_NEWER_MSI")" || true
  msiexec /x "$(windows_path "$QUELLON_MSI")" || true
  rm -rf "$installed"

  msiexec /i "$(windows_path "$QUELLON_MSI")" || fail "msiexec /i $(basename "$QUELLON_MSI") failed"
  [ -f "$installed/quellon.exe" ] || fail "nothing installed in %LOCALAPPDATA%\Programs\Quellon"
  [ -f "$shortcut" ] || fail "no Start menu shortcut Quellon"
  [ -n "$(entry)" ] || fail "no entry Quellon among the installed programs"
  version=$(entry_value DisplayVersion) publisher=$(entry_value Publisher)
  version_wanted=$(basename "$QUELLON_MSI" .msi)
  [ "$version" = "${version_wanted#quellon-}" ] || fail "the installed programs list version '$version'"
  [ "$publisher" = "The Quellon developers" ] || fail "the installed programs list publisher '$publisher'"

  folder=$installed
  want=$(expected_record | od -An -tx1)
  start_game QUELLON_SEED="$seed"
  read -r pieces named <<<"$(record_game)"
  expect_exit
  [ -f "$installed/game.dat" ] || fail "no game.dat beside the installed program"
  [ "$(od -An -tx1 "$installed/game.dat")" = "$want" ] || fail "the installed program's game.dat is not the record"

  msiexec /i "$(windows_path "$QUELLON_NEWER_MSI")" || fail "the upgrade to $(basename "$QUELLON_NEWER_MSI") failed"
  newer=$(basename "$QUELLON_NEWER_MSI" .msi)
  [ "$(entry | wc -l)" = 1 ] || fail "the upgrade left $(entry | wc -l) entries"
  [ "$(entry_value DisplayVersion)" = "${newer#quellon-}" ] || fail "the upgrade lists version '$(entry_value DisplayVersion)'"
  [ -f "$installed/quellon.exe" ] || fail "the upgrade left no program"
  [ "$(od -An -tx1 "$installed/game.dat")" = "$want" ] || fail "the upgrade did not keep game.dat"

  msiexec /x "$(windows_path "$QUELLON_NEWER_MSI")" || fail "msiexec /x failed"
  [ ! -e "$installed/quellon.exe" ] || fail "the uninstall left quellon.exe"
  [ ! -e "$shortcut" ] || fail "the uninstall left the shortcut"
  [ -z "$(entry)" ] || fail "the uninstall left the entry among the installed programs"
  [ "$(od -An -tx1 "$installed/game.dat" 2>/dev/null)" = "$want" ] || fail "the uninstall did not keep game.dat"
  left=$(ls -A "$installed" | tr '\n' ' ')
  rm -rf "$installed"
  # The record and its save's lock, which are the player's.
  [ "$left" = "game.dat game.dat.lock " ] || fail "the uninstall left $left"
  echo "ok: installed $version by $publisher with its shortcut, a record after $pieces pieces, upgraded to ${newer#quellon-} and removed, game.dat kept"
  ;;

*)
  echo "window.sh: no check $check" >&2
  exit 2
  ;;
esac
