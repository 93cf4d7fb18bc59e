# Sourced by play.sh, test.sh, web.sh and windows.sh: installs the Debian 12 packages that are
# missing and builds the project.

# What building and running the game needs (pkg-config: CMake finds some of
# Qt's dependencies with it); the build cuts the game's face
# from fonts-arphic-uming with fontTools (libxcb1-dev: the window watches
# for its X windows being destroyed by another client).
game_packages=(cmake ninja-build pkg-config g++ qt6-base-dev qt6-multimedia-dev libxcb1-dev fonts-arphic-uming)
game_packages+=(python3-fonttools python3-brotli)
# Qt's Wayland platform, so that the window opens natively on a Wayland
# desktop; the XKB headers, which Qt's CMake files look for (and complain
# about when missing).
game_packages+=(qt6-wayland libxkbcommon-dev)
# The terminal's own program, quellon-terminal, on the wide-character curses.
game_packages+=(libncurses-dev)
# What the tests need on top: a display without a screen, real key presses.
test_packages=(libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-utils)
# Window managers for the window tests: two that honour the hints for the
# title bar's buttons and the frame, and one that keeps a minimise button
# whatever they say.
test_packages+=(metacity icewm openbox)
# A Wayland compositor for the window's Wayland test.
test_packages+=(weston)
# A terminal emulator in Python, which reads back quellon-terminal's screen
# under a pseudo-terminal.
test_packages+=(python3-pyte)
# Building the .deb (cpack -G DEB) and checking it and its menu entry.
test_packages+=(dpkg-dev file lintian desktop-file-utils appstream x11-xserver-utils)
# hardening-check, which reads the programs for a distribution's hardening,
# and the reader of Debian's machine-readable copyright files.
test_packages+=(devscripts python3-debian)
# The Windows program (scripts/windows.sh): the cross compiler, Wine to test
# it, the imaging library that makes its icon and the PE reader that reads it
# back with the version, setpriv to play as nobody, wixl for the installer and
# olefile, which settles the times and the code that wixl writes into it.
windows_packages=(cmake ninja-build g++ g++-mingw-w64-x86-64 wine wine64 python3-pil python3-pefile python3-fonttools
  python3-brotli fonts-arphic-uming xvfb xdotool util-linux wixl python3-olefile)
# msiinfo, with which the release's tries read the installer's version and files back.
windows_packages+=(msitools)
# The fuzzers: clang with libFuzzer.
test_packages+=(clang libclang-rt-14-dev)
# git, with which the release's step clones the commit it builds: a checkout
# copied onto a fresh system, or cloned on another machine, comes without it.
test_packages+=(git)
# The browser build: emscripten (whose link step runs acorn under node), the
# face's tools, terser, which minifies the page's script, the imaging library
# that draws the installed page's icons, the two browsers that its tests drive,
# and flock(1), with which quellon-sim under node locks game.dat's folder.
web_packages=(emscripten node-acorn terser fonts-arphic-uming python3-fonttools python3-brotli python3-pil chromium
  firefox-esr util-linux)
# npm installs the page tests' pinned puppeteer-core. Debian's nodejs leaves it
# to the npm package; a Node.js from elsewhere that brings its own npm
# conflicts with that package, so it is asked for only when the command is
# missing.
command -v npm >/dev/null || web_packages+=(npm)

install_missing() {  # install_missing PACKAGE...
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Please install as root: ${missing[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

build() {  # build PRESET [cmake options...]: configures and builds one folder of CMakePresets.json
  local preset=$1
  shift
  cmake --preset "$preset" "$@"
  cmake --build --preset "$preset" --parallel "$jobs"
}
