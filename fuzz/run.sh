#!/usr/bin/env bash
# run.sh FUZZER SEEDS SECONDS
#   A bounded run for the tests: the seeds are copied to a scratch folder that
#   is thrown away afterwards; any crash, leak, hang or broken check fails.
# run.sh --keep CORPUS FUZZER SEEDS [LIBFUZZER OPTIONS...]
#   The long run: QUELLON_FUZZ_SECONDS (default 600) with QUELLON_FUZZ_JOBS
#   workers (default 1); the corpus it grows is kept in CORPUS, whatever it
#   finds in CORPUS/../NAME-crashes/. QUELLON_FUZZ_OPTIONS adds options.
set -euo pipefail

keep=
if [ "${1:-}" = --keep ]; then
  keep=$2
  shift 2
fi
fuzzer=$1
seeds=$2
shift 2
name=$(basename "$fuzzer")
# A script line may be long; a game.dat or an event stream needs less.
options=(-timeout=10 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1)
# fuzz_NAME has its words, if any, in fuzz/NAME.dict.
dict=$(dirname "${BASH_SOURCE[0]}")/${name#fuzz_}.dict
[ -f "$dict" ] && options+=(-dict="$dict")

if [ -n "$keep" ]; then
  seconds=${QUELLON_FUZZ_SECONDS:-600}
  jobs=${QUELLON_FUZZ_JOBS:-1}
  crashes=$(dirname "$keep")/$name-crashes
  mkdir -p "$keep" "$crashes"
  [ "$jobs" -gt 1 ] && options+=(-fork="$jobs")
  echo "== $name: $seconds s, $jobs worker(s), corpus $keep"
  # shellcheck disable=SC2086
  exec "$fuzzer" "${options[@]}" ${QUELLON_FUZZ_OPTIONS:-} "$@" -max_total_time="$seconds" \
    -artifact_prefix="$crashes/" "$keep" "$seeds"
fi

seconds=$1
# On tmpfs where there is one: the fuzzers save game.dat, with fsync, all the time.
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUELLON_FUZZ_SCRATCH=$work
mkdir "$work/corpus" "$work/crashes"
cp -R "$seeds/." "$work/corpus/"

status=0
"$fuzzer" "${options[@]}" -max_total_time="$seconds" -artifact_prefix="$work/crashes/" "$work/corpus" \
  >"$work/log" 2>&1 || status=$?
# The last lines: how far it got, or what went wrong.
grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY|INFO: a leak)' "$work/log" || true
if [ "$status" -ne 0 ]; then
  tail -n 60 "$work/log"
  for input in "$work/crashes"/*; do
    [ -e "$input" ] || continue
    echo "input $(basename "$input") as base64 (keep it in fuzz/corpus/ once mended):"
    base64 -w 76 "$input" | head -n 40
  done
  exit 1
fi
