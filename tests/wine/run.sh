#!/usr/bin/env bash
# run.sh PREFIX PROGRAM [ARGS...]: runs a Windows program under Wine, in the
# Wine prefix PREFIX of the build tree's own, which the first run creates.
# Tests that need a display give one in DISPLAY; the rest run without.
set -euo pipefail

# Wine takes only an absolute prefix.
prefix=$(realpath -m "$1")
shift
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono and no Gecko: the game needs neither, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Debian's wine64 alone has no wine on PATH.
wine=wine wineserver=wineserver
command -v wine >/dev/null || wine=/usr/lib/wine/wine64
command -v wineserver >/dev/null || wineserver=/usr/lib/wine/wineserver

# The boxes' Chinese texts in a face that has them, as the README sets Wine
# up for players. QUELLON_WINE_FONTS names it for a copy of this wrapper.
fonts=${QUELLON_WINE_FONTS:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../../win32" && pwd)/wine-fonts.sh}
# One server for the prefix that outlives each program by a minute: a server
# that exits 3 s after its last program, as by default, races the next
# program's start when the tests run one after another. It is started, with
# Wine's services, under the prefix's lock and with no output of the
# caller's: the services live as long as the server, and when the first
# program started them they held that program's output open (a test's pipe
# to ctest) for the server's whole life. ctest then counted that test as
# running until the server had been idle for its minute, and a test that
# must run alone waited that long, so the next program could meet a server
# that was shutting down, which ends every process it still serves.
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -e "$prefix/.ready" ]; then
    DISPLAY= "$wine" wineboot --init </dev/null >/dev/null 2>&1 9>&- || true
    "$wineserver" --wait 9>&- || true
    [ -d "$prefix/drive_c/windows" ] || { echo "run.sh: could not create the Wine prefix $prefix" >&2; exit 1; }
    touch "$prefix/.ready"
  fi
  if [ ! -e "$prefix/.fonts" ] || [ "$fonts" -nt "$prefix/.fonts" ]; then
    DISPLAY= sh "$fonts" </dev/null >/dev/null 2>&1 9>&- || { echo "run.sh: win32/wine-fonts.sh failed in $prefix" >&2; exit 1; }
    "$wineserver" --wait 9>&- || true
    touch "$prefix/.fonts"
  fi
  # Exits 0 when it started the server, 2 when one is running. Neither the
  # server nor the services may keep the lock.
  if "$wineserver" -p60 </dev/null >/dev/null 2>&1 9>&-; then
    DISPLAY= "$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- ||
      { echo "run.sh: Wine's services did not start in $prefix" >&2; exit 1; }
  fi
) 9>"$prefix.lock"

# Run as a child, so that its end can be reported; a signal to the wrapper
# goes on to it.
child=
trap '[ -n "$child" ] && kill -s TERM "$child" 2>/dev/null' TERM INT HUP
"$wine" "$@" <&0 &
child=$!
while :; do
  wait "$child" && exit 0
  status=$?
  kill -0 "$child" 2>/dev/null || break
done
# A program that Wine could not start, or that its server ended, says
# nothing itself: the caller then learns at least that, and from whom.
if [ "$status" -gt 128 ]; then
  echo "run.sh: $1 was ended by signal $((status - 128)) under Wine" >&2
fi
exit "$status"
