#!/usr/bin/env bash
# QUELLON_TRACE as every program takes it, the same on Linux and Windows:
# unset, no trace and not a word; a file that opens, the trace on and its
# lines appended; a file that cannot be opened (its folder missing), no
# trace and one line on standard error that names it as it was given.
#   trace_open.sh PROGRAM...
set -euo pipefail
program=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# Each case: QUELLON_TRACE ("-" unset), what the program prints, and the
# line it must say on standard error ("" none).
cases=(
  "-|off|"
  "$work/trace|on|"
  "$work/missing/trace|off|quellon: cannot open the trace file $work/missing/trace"
  "$work/没有/trace|off|quellon: cannot open the trace file $work/没有/trace"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name want_out want_err <<<"$case"
  if [ "$name" = - ]; then
    env -u QUELLON_TRACE "${program[@]}" >"$work/out" 2>"$work/err" || fail "$name: status $?"
  else
    QUELLON_TRACE=$name "${program[@]}" >"$work/out" 2>"$work/err" || fail "$name: status $?"
  fi
  out=$(tr -d '\r' <"$work/out")
  [ "$out" = "$want_out" ] || fail "QUELLON_TRACE=$name: the trace is '$out', not '$want_out'"
  # Only the program's own lines: a wrapper may add its own after them.
  said=$(tr -d '\r' <"$work/err" | grep '^quellon' || true)
  [ "$said" = "$want_err" ] || fail "QUELLON_TRACE=$name: said '$said', not '$want_err'"
done
lines=$(grep -c ' opened$' "$work/trace" || true)
[ "$lines" = 1 ] || fail "the trace that opened holds $lines lines of the event, not 1"
QUELLON_TRACE=$work/trace "${program[@]}" >/dev/null 2>&1
lines=$(grep -c ' opened$' "$work/trace" || true)
[ "$lines" = 2 ] || fail "a second run left $lines lines of the event, not 2: the trace is appended to"
[ "$failed" = 0 ] && echo "ok: no trace, a trace, and one that cannot be opened, said alike"
exit "$failed"
