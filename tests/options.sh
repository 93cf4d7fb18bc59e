#!/usr/bin/env bash
# --version and --help as GNU programs answer them: the version as one line,
# "NAME VERSION", the help from a "Usage: NAME" line, both on standard output
# with nothing on standard error, status 0, before anything else (no display,
# no script read); the first of the two wins. quellon-sim keeps its contract
# for scripts: a usage error is still the usage line on standard error and
# status 2. With a MAN_PAGE, it documents both options.
#   options.sh NAME VERSION MAN_PAGE|- PROGRAM...
set -euo pipefail
name=$1 version=$2 man=$3
shift 3
program=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Each case: the arguments, the status, and what standard output (CRs
# dropped, as a Windows program writes them) must start with; "!" before
# the output means standard error, which must then hold it.
cases=(
  "--version|0|$name $version"
  "--help|0|Usage: $name "
  "--help --version|0|Usage: $name "
  "--version --help|0|$name $version"
)
if [ "$name" = quellon-sim ]; then
  cases+=(
    "--seed 7 --version|0|$name $version"
    "--version missing.script|0|$name $version"
    "--dir missing-folder --help|0|Usage: $name "
    "--bogus|2|!quellon-sim: unknown option --bogus"
    "--seed|2|!quellon-sim: --seed needs a value"
  )
else
  cases+=("-platform offscreen --version|0|$name $version")
fi
for case in "${cases[@]}"; do
  IFS='|' read -r args want_status want <<<"$case"
  read -r -a argv <<<"$args"
  status=0
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "${program[@]}" "${argv[@]}") >"$work/out" 2>"$work/err" </dev/null ||
    status=$?
  tr -d '\r' <"$work/out" >"$work/out.txt"
  tr -d '\r' <"$work/err" >"$work/err.txt"
  if [[ $want == '!'* ]]; then
    want=${want#!} shown=$work/err.txt quiet=$work/out.txt
  else
    shown=$work/out.txt quiet=$work/err.txt
  fi
  problem=
  [ "$status" = "$want_status" ] || problem="status $status, not $want_status"
  [[ $(head -1 "$shown") == "$want"* ]] || problem="${problem:+$problem; }first line '$(head -1 "$shown")', not '$want...'"
  [ ! -s "$quiet" ] || problem="${problem:+$problem; }also wrote: $(head -3 "$quiet")"
  if [ "$want" = "$name $version" ] && [ "$(wc -l <"$shown")" != 1 ]; then
    problem="${problem:+$problem; }the version is $(wc -l <"$shown") lines"
  fi
  if [ "$want_status" = 2 ] && ! grep -q -x 'usage: quellon-sim \[--dir DIR\] \[--seed N\] \[SCRIPT\]' "$shown"; then
    problem="${problem:+$problem; }no usage line"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL: $name $args: $problem" >&2
    failed=1
  else
    echo "ok: $name $args: status $status, $(head -1 "$shown")"
  fi
done
if [ "$man" != - ]; then
  for option in help version; do
    grep -q "^\.B \\\\-\\\\-$option\$" "$man" || { echo "FAIL: the man page does not document --$option" >&2; failed=1; }
  done
fi
exit "$failed"
