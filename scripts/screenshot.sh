#!/usr/bin/env bash
# Makes docs/screenshot.png, the README's picture, from the real window: the
# game under an Xvfb of its own, with a fixed seed and fixed keys, grabbed by
# the tests' probe once the last piece has locked. Builds build/ first.
#   scripts/screenshot.sh [OUT.png]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/setup.sh
out=$(realpath -m "${1:-docs/screenshot.png}")

install_missing "${game_packages[@]}" xvfb xauth xdotool libgtest-dev libbenchmark-dev
build native
game=build/qt/quellon
probe=build/tests/quellon-probe

work=$(mktemp -d)
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$work"' EXIT
source tests/e2e/x11.sh
start_display "$work"

# A folder of its own: no record of the build's own shows in the picture.
cp "$game" "$(dirname "$game")"/{libquellon_voice.so,fire.wav,applause.wav} "$work/"
(cd "$work" && exec env QUELLON_SEED=3 QUELLON_TRACE="$work/trace" ./quellon) >"$work/log" 2>&1 &
pids+=($!)
window=$(focus Quellon) || { cat "$work/log" >&2; echo "screenshot.sh: no window titled Quellon" >&2; exit 1; }

locks() { grep -c ' locked$' "$work/trace" || true; }
locked_since() { [ "$(locks)" -gt "$1" ]; }
xdotool key F2
# Each piece: shifts ("4" left, "5" right), turns ("6"), then the drop ("1").
for keys in 44441 55551 4441 5551 441 551 41 51 1; do
  before=$(locks)
  xdotool type --delay 120 "$keys"
  wait_for "$patience" locked_since "$before" ||
    { cat "$work/trace" "$work/log" >&2; echo "screenshot.sh: the piece of '$keys' never locked" >&2; exit 1; }
done
"$probe" "$window" "$out" >/dev/null
echo "screenshot.sh: wrote $out"
