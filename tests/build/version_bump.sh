#!/usr/bin/env bash
# One version source: in a scratch copy of the tree, the project's version is
# bumped and the release notes get an entry for it; the configured builds'
# metadata (the .deb's control and changelog, the AppStream release, the man
# page, the Windows program's version and manifest, the installer) and the
# page's footer, which the web build writes, must all say the new version and
# date, and none the old version.
#   version_bump.sh ROOT
set -euo pipefail
root=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# The tree as it is, without build folders.
copy=$work/tree
mkdir "$copy"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z -co --exclude-standard | xargs -0 tar -cf - 2>/dev/null) | tar -xf - -C "$copy"
else
  (cd "$root" && tar -cf - --exclude='./build*' --exclude=./dist .) | tar -xf - -C "$copy"
fi
old=$(sed -n 's/^project(Quellon VERSION \([0-9.]*\) .*/\1/p' "$copy/CMakeLists.txt")
[ -n "$old" ] || { echo "FAIL: no project version in CMakeLists.txt" >&2; exit 1; }
major=${old%%.*} rest=${old#*.}
minor=${rest%%.*}
new=$major.$((minor + 1))
sed -i "s/^project(Quellon VERSION $old /project(Quellon VERSION $new /" "$copy/CMakeLists.txt"
# The new entry goes above the newest one.
awk -v new="$new" 'done == 0 && /^## / { print "## " new " (2031-02-03)\n\n- A newer version, for the test.\n"; done = 1 } { print }' \
  "$copy/NEWS.md" >"$work/NEWS.md"
mv "$work/NEWS.md" "$copy/NEWS.md"
old_re=${old//./\\.}
words() { local w=$1; while [ "$(tr -cd . <<<"$w" | wc -c)" -lt 3 ]; do w=$w.0; done; echo "$w"; }

# configure NAME OPTIONS...: the metadata is written when configuring.
configure() {
  local name=$1
  shift
  cmake -S "$copy" -B "$work/$name" -G Ninja -DQUELLON_BUILD_TESTS=OFF -DQUELLON_BUILD_BENCH=OFF "$@" \
    >"$work/$name.log" 2>&1 || { cat "$work/$name.log" >&2; fail "the $name build does not configure"; return 1; }
}
# says FILE WHAT PATTERN: FILE holds the new version where PATTERN (with NEW
# for it) is, and the old version nowhere.
says() {
  local file=$1 what=$2 pattern=${3//NEW/${new//./\\.}}
  grep -q -E "$pattern" "$file" || fail "$what ($file) does not say $new: $(grep -m3 -E "${3//NEW/[0-9.]+}" "$file" || true)"
  ! grep -q -E "(^|[^0-9.])$old_re([^0-9]|$)" "$file" || fail "$what still says $old: $(grep -m1 -E "(^|[^0-9.])$old_re([^0-9]|$)" "$file")"
}

if configure native -DCMAKE_BUILD_TYPE=Release; then
  b=$work/native
  says "$b/CPackConfig.cmake" "the .deb's version" 'set\(CPACK_DEBIAN_PACKAGE_VERSION "NEW"\)'
  says "$b/packaging/quellon.6" "the man page" '^\.TH QUELLON 6 "February 2031" "Quellon NEW"'
  # The older releases stay in the history, below the new one.
  head -1 "$b/packaging/changelog.Debian" | grep -q -x "quellon ($new-1) unstable; urgency=medium" ||
    fail "changelog.Debian begins: $(head -1 "$b/packaging/changelog.Debian")"
  grep -q -x " -- .*  Mon, 03 Feb 2031 00:00:00 +0000" "$b/packaging/changelog.Debian" ||
    fail "changelog.Debian's new entry has no date of its own: $(grep -m1 '^ -- ' "$b/packaging/changelog.Debian")"
  [ "$(grep -c '^quellon (' "$b/packaging/changelog.Debian")" -ge 2 ] || fail "changelog.Debian lost the older releases"
  first=$(grep -m1 '<release ' "$b/packaging/io.github.quellon.quellon.metainfo.xml")
  [[ $first == *"version=\"$new\" date=\"2031-02-03\""* ]] || fail "the newest AppStream release is: $first"
fi
if command -v x86_64-w64-mingw32-g++ >/dev/null; then
  if configure win -DCMAKE_TOOLCHAIN_FILE="$copy/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release; then
    b=$work/win
    w=$(words "$new")
    says "$b/win32/version_info.h" "VERSIONINFO" "QUELLON_VERSION_WORDS ${w//./,}\$"
    # The program's own identity (the XML and the common controls have versions of their own).
    grep 'name="Quellon"' "$b/win32/quellon.exe.manifest" >"$work/identity" || true
    says "$work/identity" "the exe's manifest" "name=\"Quellon\" version=\"NEW\.0\.0\""
    grep -q -- "-D Version=$new " "$b/build.ninja" || fail "the installer is not built as version $new"
    ! grep -q -- "-D Version=$old " "$b/build.ninja" || fail "the installer is still built as version $old"
  fi
else
  echo "skipped: no MinGW-w64, the Windows metadata is not tried"
fi
if [ -f /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake ]; then
  if configure web -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
       -DCMAKE_BUILD_TYPE=Release; then
    # The page is written at build time, with the form filled in.
    if cmake --build "$work/web" --target site/index.html >"$work/web-build.log" 2>&1; then
      says "$work/web/site/index.html" "the page's footer" '<footer[^>]*>Quellon NEW '
    else
      cat "$work/web-build.log" >&2
      fail "the web build does not write the page"
    fi
  fi
else
  echo "skipped: no emscripten, the page's footer is not tried"
fi
[ "$status" = 0 ] && echo "ok: $old bumped to $new: the new version everywhere, the old one nowhere"
exit $status
