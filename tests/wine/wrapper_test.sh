#!/usr/bin/env bash
# wrapper_test.sh RUN_SH PREFIX: what the Wine wrapper passes on from a
# program (Wine's own cmd.exe) and what it adds when the program fails.
set -euo pipefail
run_sh=$1 prefix=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# case NAME STATUS STDOUT STDERR [WINEDEBUG] -- COMMAND: runs cmd.exe /c
# COMMAND under the wrapper. STDOUT is the very bytes expected (printf
# escapes); STDERR is an extended regular expression that the whole of
# standard error, its lines joined by "|", must match.
case_() {
  local name=$1 want_status=$2 want_out=$3 want_err=$4 debug=${5:-} status=0 err
  shift 6
  QUELLON_WINEDEBUG=$debug DISPLAY= bash "$run_sh" "$prefix" cmd.exe /c "$@" \
    </dev/null >"$work/out" 2>"$work/err" || status=$?
  err=$(tr -d '\r' <"$work/err" | paste -sd '|')
  if [ "$status" != "$want_status" ] || ! cmp -s "$work/out" <(printf "$want_out") ||
    ! [[ $err =~ ^($want_err)$ ]]; then
    echo "FAIL: $name: status $status (expected $want_status)"
    echo "-- standard output:" && od -c "$work/out" | head -5
    echo "-- standard error:" && cat "$work/err"
    failed=1
  fi
}

report_tail="run\.sh: the prefix's wineserver is running \(pid [0-9]+\)"
# The retries noted beside the prefix.
retries() { if [ -e "$prefix.retries" ]; then wc -l <"$prefix.retries"; else echo 0; fi; }
noted=$(retries)
# The fake failures below leave no lines there for a maintainer to puzzle over.
before=$noted
forget() {
  if [ "$before" = 0 ]; then
    rm -f "$prefix.retries"
  elif [ -e "$prefix.retries" ]; then
    head -n "$before" "$prefix.retries" >"$work/retries" && cat "$work/retries" >"$prefix.retries"
  fi
  rm -rf "$work"
}
trap forget EXIT
# A program that ends without a word: its status, and the report.
case_ silent 3 '' "run\.sh: cmd\.exe exited with status 3 under Wine\|run\.sh: (Wine said nothing|what Wine said).*\|$report_tail" \
  '' -- 'exit 3'
# A program that says why it fails: its words alone, its status kept.
case_ says 4 '' 'said' '' -- 'echo said>&2& exit 4'
# Output passes byte for byte, a last line without its line feed too.
case_ passes 0 'out\r\n' 'partial' '' -- 'echo out& <nul set /p =partial>&2'
cmp -s "$work/err" <(printf partial) || { echo "FAIL: passes: standard error is not the very bytes 'partial'"; failed=1; }
# Wine's own lines stay out of the program's output, even when there are
# many, and come back in the report when the program fails.
case_ quiet 0 'out\r\n' '' -all,+process -- 'echo out'
case_ traced 5 '' "run\.sh: cmd\.exe exited with status 5 under Wine\|run\.sh: what Wine said \(WINEDEBUG=-all,\+process\), its last lines:(\|[0-9a-f]{4}:trace:process:[^|]*)+\|$report_tail" \
  -all,+process -- 'exit 5'
[ "$(retries)" = "$noted" ] || { echo "FAIL: a program that failed on its own was started again"; failed=1; }

# A start that Wine ends on the shared user data page, before the program
# runs: a fake wine fails the first $FAILS starts of "echo again" so, and a
# fake setarch fails as where a seccomp profile forbids the personality.
fake=$work/fake
mkdir -p "$fake/wine" "$fake/both"
real_wine=$(command -v wine || echo /usr/lib/wine/wine64)
cat >"$fake/wine/wine" <<SCRIPT
#!/bin/sh
starts=\$(cat "$fake/starts" 2>/dev/null || echo 0)
if [ "\$*" = "cmd.exe /c echo again" ] && [ "\$starts" -lt "\$FAILS" ]; then
  echo \$((starts + 1)) >"$fake/starts"
  [ -z "\$RAN" ] || echo '0124:fixme:file:NtLockFile I/O completion on lock not implemented yet' >&2
  echo 'err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018' >&2
  exit 1
fi
exec "$real_wine" "\$@"
SCRIPT
printf '#!/bin/sh\nexit 1\n' >"$fake/both/setarch"
cp "$fake/wine/wine" "$fake/both/wine"
chmod +x "$fake/wine/wine" "$fake/both/wine" "$fake/both/setarch"
heap="run\.sh: cmd\.exe exited with status 1 under Wine\|run\.sh: what Wine said [^|]*\|err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018"

# With setarch -R in force the failure is not one to retry: reported as is.
rm -f "$fake/starts"
noted=$(retries)
PATH=$fake/wine:$PATH FAILS=1 case_ in_force 1 '' \
  "$heap\|run\.sh: Wine could not map Windows' shared user data page, though it started with setarch -R\|$report_tail" \
  '' -- 'echo again'
[ "$(retries)" = "$noted" ] || { echo "FAIL: in_force: started again"; failed=1; }
# Without it, two more starts at most, each noted beside the prefix.
rm -f "$fake/starts"
PATH=$fake/both:$PATH FAILS=2 case_ retried 0 'again\r\n' '' '' -- 'echo again'
[ "$(retries)" = $((noted + 2)) ] || { echo "FAIL: retried: $(($(retries) - noted)) retries noted, expected 2"; failed=1; }
rm -f "$fake/starts"
noted=$(retries)
PATH=$fake/both:$PATH FAILS=3 case_ gave_up 1 '' \
  "$heap\|run\.sh: the loader's heap lay on Windows' shared user data page at each of 3 starts; setarch -R, which keeps it away, is not allowed here\|$report_tail" \
  '' -- 'echo again'
[ "$(retries)" = $((noted + 2)) ] || { echo "FAIL: gave_up: $(($(retries) - noted)) retries noted, expected 2"; failed=1; }
# A program that ran before a child of its met the page is not started again.
rm -f "$fake/starts"
noted=$(retries)
PATH=$fake/both:$PATH FAILS=1 RAN=1 case_ ran 1 '' \
  "run\.sh: cmd\.exe exited with status 1 under Wine\|run\.sh: what Wine said [^|]*\|0124:fixme:[^|]*\|err:virtual:[^|]*\|run\.sh: the loader's heap [^|]*\|$report_tail" \
  '' -- 'echo again'
[ "$(retries)" = "$noted" ] || { echo "FAIL: ran: started again"; failed=1; }
exit "$failed"
