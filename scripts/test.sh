#!/usr/bin/env bash
# Installs what is missing, then builds and tests each folder of
# CMakePresets.json in turn: the game (build), the sanitizer build
# (build-asan), a packager's build with Unix Makefiles (build-make), the
# WebAssembly side (build-web) and the Windows program under Wine (build-win),
# and the fuzzers where clang can link libFuzzer (build-fuzz); then the
# release (build-release): scripts/release.sh builds it from a clean clone
# into build-release/dist, and each artefact is tried as its user gets it,
# with the harnesses of the folders before (tests/release). A folder that
# fails to build or to pass does not stop the next; the summary at the end
# says how each went, and the exit status is 1 if any did not.
#   scripts/test.sh [PRESET...]   those folders alone, in that order (release: the release's step)
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/setup.sh

for preset in "$@"; do
  case $preset in
    native | asan | make | web | win | fuzz | release) ;;
    *) echo "usage: scripts/test.sh [native|asan|make|web|win|fuzz|release]..." >&2; exit 2 ;;
  esac
done
install_missing "${game_packages[@]}" "${test_packages[@]}" "${web_packages[@]}" "${windows_packages[@]}" || exit 1

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
summary=()
# What the environment of a folder's configure holds besides ours (a packager's flags).
configure_env=()
all_passed=0 all_failed=0 all_skipped=0 status=0

# run_tests LOG CTEST_OPTIONS...: runs ctest, adds its counts to the totals
# and sets result to them.
run_tests() {
  local log=$1
  shift
  # ctest's own account, as JUnit XML (a path relative to the build folder otherwise).
  ctest "$@" --parallel "$jobs" --output-junit "${log%.log}.xml" 2>&1 | tee "$log"
  local ctest_status=${PIPESTATUS[0]} total failed skipped
  if read -r total failed skipped < <(python3 -c 'import sys, xml.etree.ElementTree as tree
suite = tree.parse(sys.argv[1]).getroot()
print(suite.get("tests"), suite.get("failures"), suite.get("skipped", "0"))' "${log%.log}.xml" 2>/dev/null) &&
    [[ $total =~ ^[0-9]+$ && $failed =~ ^[0-9]+$ && $skipped =~ ^[0-9]+$ ]]; then
    all_passed=$((all_passed + total - failed - skipped))
    all_failed=$((all_failed + failed))
    all_skipped=$((all_skipped + skipped))
    result="$((total - failed - skipped)) passed, $failed failed"
    [ "$skipped" = 0 ] || result+=", $skipped skipped"
  else
    result="no test result"
  fi
  [ "$ctest_status" = 0 ] || status=1
}

# folder PRESET DIR [CONFIGURE OPTIONS...]: configures, builds and tests one
# folder, and adds its line to the summary.
folder() {
  local preset=$1 dir=$2
  shift 2
  local built=no result="not tested" start=$SECONDS
  echo "== $dir: configure and build"
  if env "${configure_env[@]}" cmake --preset "$preset" "$@" && cmake --build --preset "$preset" --parallel "$jobs"; then
    built=yes
    echo "== $dir: tests"
    run_tests "$logs/$preset.log" --preset "$preset"
  else
    status=1
  fi
  summary+=("$(printf '%-13s built: %-4s %-24s %4d s' "$dir" "$built" "$result" $((SECONDS - start)))")
}

# release_step: the release built as scripts/release.sh builds it, into
# build-release/dist, and its artefacts tried (tests/release), with the
# helpers of the test builds: quellon-sim of build, the window's facts and
# the newer installer of build-win, the page tests of build-web.
release_step() {
  local built=no result="not tested" start=$SECONDS dir=build-release
  if ! git rev-parse --verify -q HEAD >/dev/null 2>&1; then
    # An unpacked source archive: a release is made from a commit.
    summary+=("$(printf '%-13s built: %-4s %s' "$dir" no "not a git checkout: no release to build")")
    return
  fi
  echo "== $dir: scripts/release.sh"
  if QUELLON_JOBS=$jobs bash scripts/release.sh --out "$dir/dist"; then
    built=yes
    echo "== $dir: the artefacts tried"
    if cmake -S tests/release -B "$dir/tries" -DQUELLON_DIST="$root/$dir/dist" -DQUELLON_NATIVE="$root/build" \
         -DQUELLON_WIN="$root/build-win" -DQUELLON_WEB="$root/build-web"; then
      QUELLON_JOBS=$jobs run_tests "$logs/release.log" --test-dir "$dir/tries" --output-on-failure
    else
      result="the tries do not configure"
      status=1
    fi
  else
    status=1
  fi
  summary+=("$(printf '%-13s built: %-4s %-24s %4d s' "$dir" "$built" "$result" $((SECONDS - start)))")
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
  summary+=("$(printf '%-13s %s' build-win-again "$result")")
}

# The players' names hold Chinese characters, which reach file names (Wine's
# among them) and xdotool's typing through the locale: a login without one
# (LANG unset, as su - gives) would turn them into other bytes and keys.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=(native asan make web win fuzz release)
for preset in "${wanted[@]}"; do
  case $preset in
    native) folder native build ;;
    asan) folder asan build-asan ;;
    # A packager's build: Debian's flags exported as dpkg-buildflags gives
    # them, and the build type that Debian's helpers pass.
    make)
      flags=() options=()
      if command -v dpkg-buildflags >/dev/null; then
        for v in CPPFLAGS CXXFLAGS LDFLAGS; do flags+=("$v=$(dpkg-buildflags --get "$v")"); done
        options=(-DCMAKE_BUILD_TYPE=None)
      fi
      configure_env=("${flags[@]}")
      folder make build-make "${options[@]}"
      configure_env=()
      ;;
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
        summary+=("$(printf '%-13s built: %-4s %s' build-fuzz no "no clang with libFuzzer: the fuzzers do not run")")
      fi
      ;;
    release) release_step ;;
  esac
done
echo
echo "== summary"
printf '%s\n' "${summary[@]}"
echo "total: $all_passed passed, $all_failed failed$([ "$all_skipped" = 0 ] || echo ", $all_skipped skipped")"
exit $status
