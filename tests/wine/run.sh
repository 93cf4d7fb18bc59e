#!/usr/bin/env bash
# run.sh PREFIX PROGRAM [ARGS...]: runs a Windows program under Wine, in the
# Wine prefix PREFIX of the build tree's own, which the first run creates.
# Tests that need a display give one in DISPLAY; the rest run without.
set -euo pipefail

prefix=$1
shift
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono and no Gecko: the game needs neither, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Debian's wine64 alone has no wine on PATH.
wine=wine wineserver=wineserver
command -v wine >/dev/null || wine=/usr/lib/wine/wine64
command -v wineserver >/dev/null || wineserver=/usr/lib/wine/wineserver

if [ ! -e "$prefix/.ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -e "$prefix/.ready" ]; then
      DISPLAY= "$wine" wineboot --init >/dev/null 2>&1 || true
      "$wineserver" --wait || true
      [ -d "$prefix/drive_c/windows" ] || { echo "run.sh: could not create the Wine prefix $prefix" >&2; exit 1; }
      touch "$prefix/.ready"
    fi
  ) 9>"$prefix.lock"
fi
# The boxes' Chinese texts in a face that has them, as the README sets Wine
# up for players.
fonts=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../win32" && pwd)/wine-fonts.sh
if [ ! -e "$prefix/.fonts" ] || [ "$fonts" -nt "$prefix/.fonts" ]; then
  (
    flock 9
    if [ ! -e "$prefix/.fonts" ] || [ "$fonts" -nt "$prefix/.fonts" ]; then
      DISPLAY= sh "$fonts" >/dev/null 2>&1 || { echo "run.sh: win32/wine-fonts.sh failed in $prefix" >&2; exit 1; }
      "$wineserver" --wait || true
      touch "$prefix/.fonts"
    fi
  ) 9>"$prefix.lock"
fi
# One server for the prefix that outlives each program by a minute: a server
# that exits 3 s after its last program, as by default, races the next
# program's start when the tests run one after another.
"$wineserver" -p60 2>/dev/null || true  # fails at once when one is running
exec "$wine" "$@"
