#!/usr/bin/env bash
# Installs what is missing, builds Quellon twice (plain, and with ASan and
# UBSan) and runs every test headless in both builds; builds the WebAssembly
# side (quellon-sim under node, and the page in headless chromium) and the
# Windows program (cross-built, tested under Wine) and tests them; then builds
# the fuzzers with clang and runs each for a while.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/setup.sh

install_missing "${game_packages[@]}" "${test_packages[@]}" "${web_packages[@]}"
build build -DQUELLON_BUILD_TESTS=ON
build build-asan -DCMAKE_BUILD_TYPE=Debug -DQUELLON_SANITIZE=ON -DQUELLON_BUILD_BENCH=OFF
dirs=(build build-asan)
# The page's file tests compare it with the native quellon-sim of build.
command -v npm >/dev/null || install_missing npm
build_web build-web -DQUELLON_NATIVE_SIM="$root/build/sim/quellon-sim"
dirs+=(build-web)
# The Windows program, cross-built and tested under Wine.
scripts/windows.sh --no-test
dirs+=(build-win)
# Two builds of one commit give the same program: quellon.exe once more, in
# a folder of its own, byte for byte (scripts/release.sh --check compares
# every artefact of two clean clones).
cmake -S . -B build-win-again -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DQUELLON_BUILD_BENCH=OFF -DQUELLON_BUILD_TESTS=OFF >/dev/null
cmake --build build-win-again --parallel "$jobs" --target quellon
same_exe=1
if cmp build-win/quellon.exe build-win-again/quellon.exe; then
  echo "== quellon.exe built twice: the same $(stat -c %s build-win/quellon.exe) bytes"
else
  echo "== FAIL: quellon.exe built twice differs"
  same_exe=0
fi
# The fuzzers, for QUELLON_FUZZ_SECONDS each, where clang can link libFuzzer.
if command -v clang++ >/dev/null &&
   echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
     clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
  build build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUELLON_FUZZ=ON -DQUELLON_BUILD_TESTS=OFF \
    -DQUELLON_BUILD_WINDOW=OFF -DQUELLON_BUILD_BENCH=OFF -DQUELLON_FUZZ_SECONDS="${QUELLON_FUZZ_SECONDS:-30}"
  dirs+=(build-fuzz)
else
  echo "== no clang with libFuzzer: the fuzzers do not run"
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
[ "$same_exe" = 1 ] || status=1
for dir in "${dirs[@]}"; do
  echo "== tests in $dir"
  ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" || status=1
done
exit $status
