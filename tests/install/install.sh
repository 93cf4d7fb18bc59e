#!/usr/bin/env bash
# The game as a player gets it: installed, started from its menu entry by a
# user who cannot write the program's folder, played to a record. The record
# must land in the player's data folder, byte for byte, and be read back by
# the next game; nothing may be written into the installed files.
#   install.sh prefix BUILD_DIR QUELLON-SIM   cmake --install into a temporary prefix
#   install.sh deb BUILD_DIR QUELLON-SIM      cpack, lintian, apt-get install, and a
#                                              reinstall that must keep the record
#   install.sh unpacked DEB QUELLON-SIM       a released .deb unpacked (dpkg-deb -x) into
#                                              a scratch root and played from there
# The deb mode needs root on Debian and removes the package again at the end;
# its apt-get calls wait up to two minutes for a dpkg lock that another apt
# (an unattended upgrade, a second run of the tests) holds.
set -euo pipefail
mode=$1
if [ "$mode" = unpacked ]; then
  package=$(realpath "$2")
else
  build=$(cd "$2" && pwd)
fi
sim=$3

# Pure fast drops with this seed clear one row before the pile reaches the
# top: a record of 10.
seed=1151
# The record's holder, 玩家e2e, as key names: the first two are bound below.
name=$'\u73A9\u5BB6e2e'
name_keys=(U73A9 U5BB6 e 2 e)
cjk_keysyms=(U73A9 U5BB6)
nobody=65534

skip() { echo "skipped: $*"; exit 77; }
for tool in Xvfb xdotool xmodmap file desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || skip "setpriv is not installed"
fi
if [ "$mode" = deb ]; then
  [ "$(id -u)" = 0 ] || skip "installing a package needs root"
  [ -r /etc/debian_version ] || skip "not a Debian system"
  for tool in cpack apt-get dpkg-shlibdeps lintian; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
  if dpkg-query -W -f='${Status}' quellon 2>/dev/null | grep -q 'install ok installed'; then
    skip "quellon is installed on this machine already; the test leaves it alone"
  fi
fi

work=$(mktemp -d)
chmod 755 "$work"
pids=()
installed=0
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ "$installed" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 purge -y -q quellon >"$work/purge.log" 2>&1 ||
      { echo "FAIL: could not remove the package again" >&2; cat "$work/purge.log" >&2; }
  fi
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "-- program output:" >&2
  cat "$work"/game*.log >&2 2>/dev/null || true
  exit 1
}

# What the game must write, byte for byte: a score of 10, the name in UTF-8
# between quotes, CR LF. Written out here rather than taken from quellon-sim,
# which shares the game's writer and so could share its fault.
printf '10,"\xe7\x8e\xa9\xe5\xae\xb6e2e"\r\n' >"$work/expected"
# quellon-sim plays the same pieces: should it no longer reach this record,
# the seed is to blame rather than the installed game.
mkdir "$work/sim"
{
  echo "name $name"
  echo "answer no"
  echo new
  for _ in $(seq 400); do echo "key 1"; echo land; done
} >"$work/sim/drops.script"
"$sim" --dir "$work/sim" --seed "$seed" "$work/sim/drops.script" >"$work/sim/transcript" ||
  fail "quellon-sim: $(cat "$work/sim/transcript")"
grep -q '^save "10,' "$work/sim/transcript" ||
  fail "seed $seed no longer plays to a record of 10 ($(grep '^save' "$work/sim/transcript")); pick another"

# The installed files, and the player's own folders.
if [ "$mode" = prefix ]; then
  root=$work/prefix
  cmake --install "$build" --prefix "$root" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install"; }
elif [ "$mode" = unpacked ]; then
  dpkg-deb -x "$package" "$work/unpacked" || fail "dpkg-deb -x $package"
  chmod 755 "$work/unpacked"
  root=$work/unpacked/usr
else
  root=/usr
  cpack -G DEB -B "$work/deb" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
  deb=$(echo "$work"/deb/quellon_*.deb)
  [ -f "$deb" ] || fail "cpack wrote no quellon_*.deb"
  lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian reports errors or warnings"; }
  installed=1
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 install -y -q --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get install $deb"; }
fi
entry=$root/share/applications/io.github.quellon.quellon.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
appstreamcli validate --no-net "$root/share/metainfo/io.github.quellon.quellon.metainfo.xml" >"$work/appstream.log" ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
for size in 32 64 128 256; do
  icon=$root/share/icons/hicolor/${size}x$size/apps/quellon.png
  file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "$icon: $(file -b "$icon")"
done
command=$(sed -n 's/^Exec=//p' "$entry")
if [ "$mode" = unpacked ]; then
  # The entry names the command where the package puts it.
  [ "$command" = /usr/games/quellon ] || fail "the menu entry starts '$command'"
  command=$root/games/quellon
fi
[ "$command" = "$root/games/quellon" ] || fail "the menu entry starts '$command'"
program=$root/lib/quellon
for file in quellon libquellon_voice.so fire.wav applause.wav; do [ -f "$program/$file" ] || fail "$program/$file is not installed"; done
# The game in a terminal beside the window, with its command and its man page;
# it starts, its libraries found, and without a terminal says so and ends.
[ -f "$program/quellon-terminal" ] && [ -L "$root/games/quellon-terminal" ] || fail "quellon-terminal is not installed"
[ -f "$root/share/man/man6/quellon-terminal.6.gz" ] || fail "quellon-terminal's man page is not installed"
said=$("$root/games/quellon-terminal" </dev/null 2>&1) && fail "quellon-terminal ran without a terminal"
[ "$said" = "quellon-terminal: standard input and output must be a terminal" ] || fail "quellon-terminal said: $said"

home=$work/home
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
player=()
if [ "$(id -u)" = 0 ]; then
  # Root writes anywhere; a player does not.
  chown "$nobody:$nobody" "$home" "$work/runtime"
  player=(setpriv --reuid=$nobody --regid=$nobody --clear-groups)
else
  chmod -R a-w "$root"
fi
env_vars=(HOME="$home" XDG_RUNTIME_DIR="$work/runtime" QUELLON_SEED=$seed)
if [ "$mode" != deb ]; then
  data=$work/home/data
  env_vars+=(XDG_DATA_HOME="$data")
else
  data=$home/.local/share  # the default, with XDG_DATA_HOME unset
fi
record=$data/quellon/game.dat
# The sanitizers' suppressions may lie where the player cannot read them.
if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]+) ]]; then
  cp "${BASH_REMATCH[1]}" "$work/lsan.supp" && chmod 644 "$work/lsan.supp"
  export LSAN_OPTIONS=${LSAN_OPTIONS/${BASH_REMATCH[1]}/$work/lsan.supp}
fi

# A display of our own that the player may use.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/x11.sh"
start_display "$work"
# The spare keycodes below must outlive the xmodmap that sets them.
hold_display "$work"
unset XDG_DATA_HOME

# Spare keycodes carry the name's Chinese characters for good. Else xdotool
# binds a scratch keycode for each in turn and unbinds it at once, and a slow
# program looks the key up after the unbinding.
spare=($(xmodmap -pke | awk 'NF == 3 && $2 > 8 { print $2 }'))
[ ${#spare[@]} -ge ${#cjk_keysyms[@]} ] || fail "no spare keycodes for the name"
for i in "${!cjk_keysyms[@]}"; do xmodmap -e "keycode ${spare[i]} = ${cjk_keysyms[i]}"; done

# play N: one game of fast drops to the lose question, answered No; `named`
# says whether the name box asked for the record's holder.
named=0
play() {
  local log=$work/game$1.log window asked=0 box pid
  named=0
  (cd "$home" && exec env "${env_vars[@]}" "${player[@]}" "$command") >"$log" 2>&1 &
  pid=$!
  pids+=($pid)
  window=$(focus Quellon) || fail "no window titled Quellon takes the focus"
  xdotool key F2
  for _ in $(seq 800); do
    if visible Question >/dev/null; then asked=1; break; fi
    # The name box has the program's name as its title.
    box=$(visible Quellon | grep -v -x "$window" | head -1) || true
    if [ -n "$box" ]; then
      [ "$named" = 0 ] || fail "a second name box"
      # The row that made the record sounded: the installed sound module is in.
      grep -q "$program/libquellon_voice.so" "/proc/$pid/maps" || fail "the sound module was not loaded: $(cat "$log")"
      xdotool windowfocus --sync "$box" && xdotool key ctrl+a
      # One key at a time: in the sanitizer build the name box often loses a
      # Chinese character that follows another at once.
      for key in "${name_keys[@]}" Return; do xdotool key "$key"; sleep 0.2; done
      named=1
      box_closed() { ! visible Quellon | grep -q -x "$box"; }
      wait_for "$patience" box_closed || true
      continue
    fi
    xdotool key 1
    sleep 0.03
  done
  [ "$asked" = 1 ] || fail "no lose question after 800 fast drops"
  focus Question >/dev/null || fail "the lose question does not take the focus"
  xdotool key n
  gone() { ! kill -0 "$pid" 2>/dev/null; }
  wait_for "$patience" gone || fail "the program did not end within $patience seconds"
  wait "$pid" || fail "the program exited with status $?"
}

snapshot() { find "$root/lib/quellon" "$root/games" "$root/share/applications" -printf '%p %s %T@ %m\n' | sort; }
snapshot >"$work/before"
check_record() {  # check_record WHEN
  [ -f "$record" ] || fail "$1: no $record"
  cmp -s "$record" "$work/expected" ||
    fail "$1: $record holds $(od -An -c "$record"), expected $(od -An -c "$work/expected")"
  [ "$(stat -c %u "$record")" = "$(stat -c %u "$home")" ] || fail "$1: $record is not the player's"
  [ ! -e "$program/game.dat" ] || fail "$1: game.dat was written beside the program"
  snapshot | cmp -s - "$work/before" || fail "$1: the installed files changed"
}

play 1
[ "$named" = 1 ] || fail "the first game's score was no record"
check_record "after the first game"

if [ "$mode" = deb ]; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 install -y -q --reinstall --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "reinstalling $deb"; }
  cmp -s "$record" "$work/expected" || fail "the reinstall changed $record"
  snapshot >"$work/before"
fi

# The same score again is no record: the load step read the player's file.
play 2
[ "$named" = 0 ] || fail "the second game asked for a name: the record was not read back"
check_record "after the second game"
if [ "$mode" = deb ]; then
  # Root can write the program's folder, so root's record is kept there; a
  # reinstall keeps it and a purge removes it with the package.
  mkdir "$work/root-home"
  player=()
  env_vars=(HOME="$work/root-home" XDG_RUNTIME_DIR="$work/runtime-root" QUELLON_SEED=$seed)
  mkdir -m 700 "$work/runtime-root"
  cp "$record" "$work/player-record"
  play 3
  [ "$named" = 1 ] || fail "root's first game was no record"
  cmp -s "$program/game.dat" "$work/expected" || fail "root's record is not beside the program"
  [ ! -e "$work/root-home/.local/share/quellon" ] || fail "root's record went to root's data folder"
  cmp -s "$record" "$work/player-record" || fail "root's game changed the player's record"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 install -y -q --reinstall --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "reinstalling $deb"; }
  cmp -s "$program/game.dat" "$work/expected" || fail "the reinstall changed root's record"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 purge -y -q quellon >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "purging quellon"; }
  installed=0
  [ ! -e "$program" ] || fail "$program is left after the purge: $(ls -A "$program")"
  cmp -s "$record" "$work/player-record" || fail "the purge touched the player's record"
fi
echo "ok ($mode): the record $(tr -d '\r\n' <"$work/expected") is kept in the player's data folder and read back"
