#!/usr/bin/env bash
# Installs what is missing, builds Quellon twice (plain, and with ASan and
# UBSan) and runs every test headless in both builds.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/setup.sh

install_missing "${game_packages[@]}" "${test_packages[@]}"
build build -DQUELLON_BUILD_TESTS=ON
build build-asan -DCMAKE_BUILD_TYPE=Debug -DQUELLON_SANITIZE=ON -DQUELLON_BUILD_BENCH=OFF

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for dir in build build-asan; do
  echo "== tests in $dir"
  ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" || status=1
done
exit $status
