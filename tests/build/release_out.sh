#!/usr/bin/env bash
# release.sh --out replaces its folder whole, so it refuses one that holds
# anything but an earlier release, before it builds anything.
#   release_out.sh SOURCE
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/mine"
echo kept >"$work/mine/notes.txt"
echo kept >"$work/file"
for out in "$work/mine" "$work/file"; do
  status=0
  said=$(bash "$source_dir/scripts/release.sh" --out "$out" 2>&1 </dev/null) || status=$?
  [ "$status" = 2 ] || fail "release.sh --out $(basename "$out") ended with status $status: $said"
  grep -q 'left alone' <<<"$said" || fail "release.sh --out $(basename "$out") said: $said"
done
[ "$(cat "$work/mine/notes.txt")" = kept ] && [ "$(cat "$work/file")" = kept ] || fail "the folder or file was changed"
echo "ok: release.sh --out refused a folder of other files and a file, and left them as they were"
