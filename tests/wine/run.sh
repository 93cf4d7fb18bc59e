#!/usr/bin/env bash
# run.sh PREFIX PROGRAM [ARGS...]: runs a Windows program under Wine, in the
# Wine prefix PREFIX of the build tree's own, which the first run creates.
# Tests that need a display give one in DISPLAY; the rest run without.
set -euo pipefail

# Wine takes only an absolute prefix.
prefix=$(realpath -m "$1")
shift
# Wine's own messages (its err and fixme channels by default) go to a log of
# their own, so that a program's output is what the tests read, and a
# program that ended without a word can still be explained: see the end.
# QUELLON_WINEDEBUG takes more channels for a hunt (+process,+loaddll,...).
winedebug=${QUELLON_WINEDEBUG:--all,err+all,fixme+all}
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono and no Gecko: the game needs neither, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${QUELLON_WINEDLLOVERRIDES:+;$QUELLON_WINEDLLOVERRIDES}"

# Debian's wine64 alone has no wine on PATH.
wine=wine wineserver=wineserver
command -v wine >/dev/null || wine=/usr/lib/wine/wine64
command -v wineserver >/dev/null || wineserver=/usr/lib/wine/wineserver

# Every Wine process starts without address randomisation. Debian's wine64
# has no preloader to hold Windows' fixed addresses before anything else is
# mapped, and the kernel puts the loader's heap anywhere in the GiB above
# it: about one start in 5000 the heap lies on the shared user data page
# (0x7ffe0000), and Wine exits 1 at once, saying only "failed to map the
# shared user data". Without randomisation the heap follows the loader, far
# below that page. Where the personality cannot be set, programs start with
# randomisation, and a start that fails so is tried again (see below).
fixed=()
setarch "$(uname -m)" -R true 2>/dev/null && fixed=(setarch "$(uname -m)" -R)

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
    DISPLAY= "${fixed[@]}" "$wine" wineboot --init </dev/null >/dev/null 2>&1 9>&- || true
    "$wineserver" --wait 9>&- || true
    [ -d "$prefix/drive_c/windows" ] || { echo "run.sh: could not create the Wine prefix $prefix" >&2; exit 1; }
    touch "$prefix/.ready"
  fi
  if [ ! -e "$prefix/.fonts" ] || [ "$fonts" -nt "$prefix/.fonts" ]; then
    DISPLAY= "${fixed[@]}" sh "$fonts" </dev/null >/dev/null 2>&1 9>&- || { echo "run.sh: win32/wine-fonts.sh failed in $prefix" >&2; exit 1; }
    "$wineserver" --wait 9>&- || true
    touch "$prefix/.fonts"
  fi
  # Exits 0 when it started the server, 2 when one is running. Neither the
  # server nor the services may keep the lock.
  if "$wineserver" -p60 </dev/null >/dev/null 2>&1 9>&-; then
    DISPLAY= "${fixed[@]}" "$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- ||
      { echo "run.sh: Wine's services did not start in $prefix" >&2; exit 1; }
  fi
) 9>"$prefix.lock"

# Run as a child, so that its end can be reported; a signal to the wrapper
# goes on to it. Its standard error passes through a filter that keeps
# Wine's lines ("0024:err:module:...") apart in the log and lets the rest by,
# byte for byte; the filter exits 1 when the program said something there.
logs=$(mktemp -d "${TMPDIR:-/tmp}/quellon-wine.XXXXXX")
child= filter= status= said=
trap '[ -n "$child" ] && kill -s TERM "$child" 2>/dev/null' TERM INT HUP
trap 'rm -rf "$logs"' EXIT
mkfifo "$logs/stderr"
# run_once: one start of the program; sets status, and said to 1 when the
# program wrote to standard error.
run_once() {
  perl -e '
    open(my $log, ">", $ARGV[0]) or die "run.sh: $ARGV[0]: $!\n";
    select($log); $| = 1; select(STDERR); $| = 1;
    my $said = 0;
    while (<STDIN>) {
      if (/^(?:\d+\.\d{3}:)?(?:[0-9a-f]{4}:){0,2}(?:err|fixme|warn|trace):\w+:/) { print $log $_ }
      else { print STDERR $_; $said = 1 }
    }
    exit $said;' "$logs/wine" <"$logs/stderr" &
  filter=$!
  WINEDEBUG=$winedebug "${fixed[@]}" "$wine" "$@" <&0 2>"$logs/stderr" &
  child=$!
  while :; do
    wait "$child" && status=0 && break
    status=$?
    kill -0 "$child" 2>/dev/null || break
  done
  child=
  # The filter ends when the last holder of the pipe does; a process that
  # Wine started for the program and that outlives it must not hold the
  # caller.
  sleep 5 </dev/null >/dev/null 2>&1 &
  local guard=$! first=
  said=0
  wait -n -p first "$filter" "$guard" || said=$?
  if [ "$first" = "$filter" ]; then
    kill "$guard" 2>/dev/null || true
  else
    kill "$filter" 2>/dev/null || true
    said=0
  fi
}
# Where setarch -R is not allowed, a start that Wine ended on the shared
# user data page, before the program ran, is tried again, at most twice;
# each retry is noted in PREFIX.retries, away from the program's output.
# Such a start leaves that one line of Wine's and nothing else.
attempt=1
while :; do
  run_once "$@"
  [ "$status" = 0 ] && exit 0
  if [ ${#fixed[@]} = 0 ] && [ "$status" = 1 ] && [ "$said" = 0 ] && [ "$attempt" -lt 3 ] &&
    [ "$(wc -l <"$logs/wine")" = 1 ] && grep -q 'failed to map the shared user data' "$logs/wine"; then
    echo "$(date -u +%FT%TZ) $* (start $attempt): Wine could not map the shared user data; started again" >>"$prefix.retries"
    attempt=$((attempt + 1))
    continue
  fi
  break
done

# A program that Wine could not start, or that its server ended, says
# nothing itself: the caller then learns its status, what Wine said and
# whether the prefix's server is still there.
set +e
if [ "$said" != 1 ] || [ -s "$logs/wine" ]; then
  {
    if [ "$status" -gt 128 ]; then
      echo "run.sh: $1 was ended by signal $((status - 128)) under Wine"
    else
      echo "run.sh: $1 exited with status $status under Wine"
    fi
    if [ -s "$logs/wine" ]; then
      echo "run.sh: what Wine said (WINEDEBUG=$winedebug), its last lines:"
      tail -n 30 "$logs/wine"
      if grep -q 'failed to map the shared user data' "$logs/wine"; then
        if [ ${#fixed[@]} = 0 ]; then
          echo "run.sh: the loader's heap lay on Windows' shared user data page at each of $attempt starts; setarch -R, which keeps it away, is not allowed here"
        else
          echo "run.sh: Wine could not map Windows' shared user data page, though it started with setarch -R"
        fi
      fi
    else
      echo "run.sh: Wine said nothing (WINEDEBUG=$winedebug)"
    fi
    tmpdir=$(cat "$prefix/wineserver" 2>/dev/null || true)
    server=
    [ -n "$tmpdir" ] && server=$(find /proc -mindepth 2 -maxdepth 2 -name cwd \
      -lname "${TMPDIR:-/tmp}/$tmpdir/server-*" -printf '%h\n' -quit 2>/dev/null)
    if [ -n "$server" ]; then
      echo "run.sh: the prefix's wineserver is running (pid ${server#/proc/})"
    else
      echo "run.sh: no wineserver is running for $prefix"
    fi
  } >&2
fi
exit "$status"
