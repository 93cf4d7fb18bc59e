#!/usr/bin/env bash
# Builds the release of the current commit, from a clean clone of it, into
# dist/: the .deb, the Windows zip and installer, the web site as a zip and
# the source (git archive), each named with the project's version (CMake's,
# written once in CMakeLists.txt), and SHA256SUMS. Every file's time is the
# commit's (SOURCE_DATE_EPOCH), so that two runs give the same bytes. The
# builds are the test command's own (scripts/setup.sh, the presets of
# CMakePresets.json), without their tests.
#   scripts/release.sh                 build dist/
#   scripts/release.sh --out DIR       build DIR instead (the test command's build-release/dist),
#                                      which must be missing, empty or an earlier release
#   scripts/release.sh --check         build twice, in two clean clones, and compare
# Uncommitted changes are not in the release. Installs what is missing first;
# QUELLON_JOBS sets how many compilers run at once (all cores by default).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/setup.sh
jobs=${QUELLON_JOBS:-$jobs}

check=0
out=$root/dist
usage() { echo "usage: scripts/release.sh [--check] [--out DIR]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case $1 in
    --check) check=1 ;;
    --out) [ $# -ge 2 ] || usage; out=$(realpath -m "$2"); shift ;;
    *) usage ;;
  esac
  shift
done
# The folder is replaced whole: only an empty one or an earlier release.
if [ -e "$out" ] && { [ ! -d "$out" ] || { [ -n "$(ls -A "$out")" ] && [ ! -f "$out/SHA256SUMS" ]; }; }; then
  echo "release.sh: $out is neither empty nor an earlier release; it is left alone" >&2
  exit 2
fi

install_missing "${game_packages[@]}" dpkg-dev "${windows_packages[@]}" "${web_packages[@]}" git
[ "$check" = 1 ] && install_missing diffoscope
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: uncommitted changes are left out; the release is of $(git rev-parse --short HEAD)" >&2
fi

# release CLONE OUT: builds the release of HEAD in a fresh clone CLONE into OUT.
release() {
  local clone=$1 out=$2
  rm -rf "$clone" "$out"
  git clone --quiet --no-local --no-hardlinks "$root" "$clone"
  git -C "$clone" checkout --quiet --detach "$(git rev-parse HEAD)"
  mkdir -p "$out"
  (
    cd "$clone"
    export SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    # Archives list their files in one order, whatever the file system's.
    export LC_ALL=C.UTF-8 TZ=UTC
    umask 022
    off=(-DCMAKE_BUILD_TYPE=Release -DQUELLON_BUILD_TESTS=OFF -DQUELLON_BUILD_BENCH=OFF)
    build native "${off[@]}"
    (cd build && cpack -G DEB >/dev/null)
    build win "${off[@]}"
    build web "${off[@]}"
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
    [ -n "$version" ] || { echo "release.sh: no project version in the build" >&2; exit 1; }

    cp build/quellon_"$version"-*.deb "$out/"
    cp build-win/quellon-windows.zip "$out/quellon-$version-windows.zip"
    cp build-win/quellon-"$version".msi "$out/"
    # The site's files in one order, at the commit's time.
    local files
    mapfile -t files < <(cd build-web/site && find . -type f | sed 's|^\./||' | sort)
    /usr/bin/python3 cmake/make_zip.py "$out/quellon-$version-site.zip" "$SOURCE_DATE_EPOCH" build-web/site "${files[@]}"
    # Files 0644 and programs 0755, whatever the clone's umask was.
    git -c tar.umask=0022 archive --format=tar --prefix="quellon-$version/" HEAD | gzip -n -9 >"$out/quellon-$version.tar.gz"
    (cd "$out" && sha256sum -- * >SHA256SUMS)
  )
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$check" = 0 ]; then
  release "$work/clone" "$work/dist"
  rm -rf "$out"
  mkdir -p "$(dirname "$out")"
  mv "$work/dist" "$out"
  echo "== $out:"
  (cd "$out" && cat SHA256SUMS)
  exit 0
fi

release "$work/one" "$work/dist-one"
release "$work/two" "$work/dist-two"
if diff -r "$work/dist-one" "$work/dist-two" >/dev/null; then
  echo "== two clean builds of $(git rev-parse --short HEAD) gave the same bytes:"
  cat "$work/dist-one/SHA256SUMS"
  exit 0
fi
echo "== the two builds differ:" >&2
diff "$work/dist-one/SHA256SUMS" "$work/dist-two/SHA256SUMS" >&2 || true
diffoscope "$work/dist-one" "$work/dist-two" >&2 || true
exit 1
