#!/usr/bin/env bash
# Builds Quellon's web page into build-web/site (static files that any web
# server can serve) and quellon-sim for node (build-web/sim/quellon-sim.js),
# then serves the site on 127.0.0.1 until Ctrl+C.
#   scripts/web.sh [--build-only] [--port N]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/setup.sh

build_only=0 port=8000
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) build_only=1 ;;
    --port) [ $# -ge 2 ] || { echo "web.sh: --port needs a number" >&2; exit 2; }; port=$2; shift ;;
    *) echo "usage: scripts/web.sh [--build-only] [--port N]" >&2; exit 2 ;;
  esac
  shift
done
case "$port" in '' | *[!0-9]*) echo "web.sh: --port needs a number" >&2; exit 2 ;; esac

install_missing cmake ninja-build "${web_packages[@]}"
cmake --preset web
cmake --build --preset web --parallel "$jobs" --target site quellon-sim
echo "The site is in build-web/site; quellon-sim for node is build-web/sim/quellon-sim.js"
[ "$build_only" = 1 ] && exit 0
exec node web/serve.mjs build-web/site "$port"
