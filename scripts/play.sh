#!/usr/bin/env bash
# Installs what is missing, builds Quellon and starts it. The best score is
# kept in build/qt/game.dat, beside the program.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/setup.sh

install_missing "${game_packages[@]}"
build native -DQUELLON_BUILD_TESTS=OFF -DQUELLON_BUILD_BENCH=OFF
exec build/qt/quellon
