#!/usr/bin/env bash
# Configuring the project prints no warnings and no failed package lookups
# (Qt's CMake files look for XKB, and complain twice when it is missing).
#   quiet.sh SOURCE-FOLDER
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$source_dir" -B "$work" -G Ninja -DQUELLON_BUILD_TESTS=OFF -DQUELLON_BUILD_BENCH=OFF >"$work/said" 2>&1 ||
  { cat "$work/said"; echo "FAIL: the configure failed"; exit 1; }
if grep -E 'Could NOT find|CMake Warning|CMake Deprecation Warning' "$work/said"; then
  echo "FAIL: the configure is not quiet (above)"
  exit 1
fi
echo "ok: the configure printed no warnings and no failed lookups"
