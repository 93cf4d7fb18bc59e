#!/usr/bin/env bash
# Cross-builds Quellon for Windows into build-win/ (quellon.exe and
# quellon-sim.exe, linked statically, and quellon-windows.zip) and runs its
# tests under Wine, unless --no-test. Installs what is missing first.
#   scripts/windows.sh [--no-test]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/setup.sh

run_tests=1
case ${1:-} in
  --no-test) run_tests=0 ;;
  "") ;;
  *) echo "usage: scripts/windows.sh [--no-test]" >&2; exit 2 ;;
esac

install_missing "${windows_packages[@]}"
# The window's record game must leave the bytes that the Linux quellon-sim
# writes; without a Linux build, the Windows quellon-sim says what they are.
linux_sim=()
[ -x build/sim/quellon-sim ] && linux_sim=(-DQUELLON_LINUX_SIM="$root/build/sim/quellon-sim")
build win "${linux_sim[@]}"
echo "== built build-win/quellon.exe, build-win/quellon-sim.exe and build-win/quellon-windows.zip"
if [ "$run_tests" = 1 ]; then
  ctest --preset win --parallel "$jobs"
fi
