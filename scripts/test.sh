#!/usr/bin/env bash
# Installs what is missing, then builds and tests each folder of
# CMakePresets.json in turn: the game (build), the sanitizer build
# (build-asan), a packager's build with Unix Makefiles (build-make), the
# WebAssembly side (build-web) and the Windows program under Wine (build-win),
# and the fuzzers where clang can link libFuzzer (build-fuzz). A folder that
# fails to build or to pass does not stop the next; the summary at the end
# says how each went, and the exit status is 1 if any did not.
#   scripts/test.sh [PRESET...]   those folders alone, in that order
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/setup.sh

for preset in "$@"; do
  case $preset in
    native | asan | make | web | win | fuzz) ;;
    *) echo "usage: scripts/test.sh [native|asan|make|web|win|fuzz]..." >&2; exit 2 ;;
  esac
done
install_missing "${game_packages[@]}" "${test_packages[@]}" "${web_packages[@]}" "${windows_packages[@]}" || exit 1

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
summary=()
all_passed=0 all_failed=0 status=0

# folder PRESET DIR [CONFIGURE OPTIONS...]: configures, builds and tests one
# folder, and adds its line to the summary.
folder() {
  local preset=$1 dir=$2
  shift 2
  local built=no result="not tested" log=$logs/$preset.log start=$SECONDS
  echo "== $dir: configure and build"
  if cmake --preset "$preset" "$@" && cmake --build --preset "$preset" --parallel "$jobs"; then
    built=yes
    echo "== $dir: tests"
    # ctest's own account, as JUnit XML (a path relative to the build folder otherwise).
    ctest --preset "$preset" --parallel "$jobs" --output-junit "$logs/$preset.xml" 2>&1 | tee "$log"
    local ctest_status=${PIPESTATUS[0]} total failed
    if read -r total failed < <(python3 -c 'import sys, xml.etree.ElementTree as tree
suite = tree.parse(sys.argv[1]).getroot()
print(suite.get("tests"), suite.get("failures"))' "$logs/$preset.xml" 2>/dev/null) && [[ $total =~ ^[0-9]+$ && $failed =~ ^[0-9]+$ ]]; then
      all_passed=$((all_passed + total - failed))
      all_failed=$((all_failed + failed))
      result="$((total - failed)) passed, $failed failed"
    else
      result="no test result"
    fi
    [ "$ctest_status" = 0 ] || status=1
  else
    status=1
  fi
  summary+=("$(printf '%-11s built: %-4s %-24s %4d s' "$dir" "$built" "$result" $((SECONDS - start)))")
}

# same_exe: quellon.exe once more, in a folder of its own: two builds of one
# commit give the same bytes (scripts/release.sh --check compares every
# artefact of two clean clones).
same_exe() {
  local result="quellon.exe built twice: the same bytes"
  if ! cmake -S . -B build-win-again -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
         -DCMAKE_BUILD_TYPE=Release -DQUELLON_BUILD_BENCH=OFF -DQUELLON_BUILD_TESTS=OFF >/dev/null ||
     ! cmake --build build-win-again --parallel "$jobs" --target quellon ||
     ! cmp build-win/quellon.exe build-win-again/quellon.exe; then
    result="quellon.exe built twice: the two differ"
    status=1
  fi
  summary+=("$(printf '%-15s %s' build-win-again "$result")")
}

# The players' names hold Chinese characters, which reach file names (Wine's
# among them) and xdotool's typing through the locale: a login without one
# (LANG unset, as su - gives) would turn them into other bytes and keys.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=(native asan make web win fuzz)
for preset in "${wanted[@]}"; do
  case $preset in
    native) folder native build ;;
    asan) folder asan build-asan ;;
    make) folder make build-make ;;
    # The page's file tests compare it with the native quellon-sim of build,
    # and so does the Windows window's record test.
    web) folder web build-web ;;
    win)
      linux_sim=()
      [ -x build/sim/quellon-sim ] && linux_sim=(-DQUELLON_LINUX_SIM="$root/build/sim/quellon-sim")
      folder win build-win "${linux_sim[@]}"
      same_exe
      ;;
    fuzz)
      if command -v clang++ >/dev/null &&
         echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
           clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
        folder fuzz build-fuzz -DQUELLON_FUZZ_SECONDS="${QUELLON_FUZZ_SECONDS:-30}"
      else
        summary+=("$(printf '%-11s built: %-4s %s' build-fuzz no "no clang with libFuzzer: the fuzzers do not run")")
      fi
      ;;
  esac
done
echo
echo "== summary"
printf '%s\n' "${summary[@]}"
echo "total: $all_passed passed, $all_failed failed"
exit $status
