#!/usr/bin/env bash
# One try of the release's artefacts, as its user gets it (tests/release/CMakeLists.txt).
#   try.sh sums DIST
#   try.sh versions DIST
#   try.sh deb DIST TESTS SIM
#   try.sh zip DIST TESTS RUN_SH PREFIX FACTS_EXE SIM
#   try.sh msi DIST TESTS RUN_SH PREFIX FACTS_EXE SIM NEWER_MSI_DIR
#   try.sh site DIST PAGE_TESTS NODE CHROMIUM SIM
#   try.sh source DIST
set -euo pipefail
try=$1 dist=$(realpath "$2")
shift 2
python=/usr/bin/python3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

work=$(mktemp -d)
chmod 755 "$work"
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
die() { echo "FAIL: $*" >&2; exit 1; }

# The version, from the source archive's name; every other name must agree.
tarballs=("$dist"/quellon-*.tar.gz)
[ ${#tarballs[@]} = 1 ] && [ -f "${tarballs[0]}" ] || die "not one quellon-VERSION.tar.gz in the release: $(ls "$dist")"
version=$(basename "${tarballs[0]}" .tar.gz)
version=${version#quellon-}
[[ $version =~ ^[0-9]+(\.[0-9]+){1,3}$ ]] || die "the source archive's version is '$version'"
deb=$dist/quellon_${version}-1_amd64.deb zip=$dist/quellon-$version-windows.zip msi=$dist/quellon-$version.msi
site=$dist/quellon-$version-site.zip tarball=${tarballs[0]}
expected_names=$(printf '%s\n' SHA256SUMS "$(basename "$deb")" "$(basename "$zip")" "$(basename "$msi")" \
  "$(basename "$site")" "$(basename "$tarball")" | sort)

# The version as Windows writes it: four numbers.
words=$version
while [ "$(tr -cd . <<<"$words" | wc -c)" -lt 3 ]; do words=$words.0; done

unzip_to() {  # unzip_to ZIP FOLDER
  mkdir -p "$2"
  "$python" -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$1" "$2" || die "cannot unpack $1"
}
zip_names() { "$python" -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$1"; }
# has_licence FILE: both licence texts, whatever the line ends.
has_licence() {
  local text
  text=$(tr -d '\r' <"$1")
  grep -q -F 'Copyright (c) 2026-2027 The Quellon developers' <<<"$text" &&
    grep -q -F 'Permission is hereby granted, free of charge' <<<"$text" &&
    grep -q -F 'ARPHIC PUBLIC LICENSE' <<<"$text" &&
    grep -q -F 'file (ARPHICPL.TXT) unaltered in all copies.' <<<"$text"
}

case $try in
sums)
  names=$(cd "$dist" && ls -A | sort)
  [ "$names" = "$expected_names" ] || fail "the release holds other files than it should:
$(diff <(echo "$expected_names") <(echo "$names") || true)"
  (cd "$dist" && sha256sum --check --strict SHA256SUMS) || fail "SHA256SUMS does not check"
  listed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | sort)
  [ "$listed" = "$(grep -v -x SHA256SUMS <<<"$expected_names")" ] || fail "SHA256SUMS lists: $listed"
  ;;

versions)
  # Each artefact, inside, says the version of its name.
  say() {  # say WHAT GOT
    [ "$2" = "$3" ] && echo "ok: $1 says $2" || fail "$1 says '$2', not '$3'"
  }
  mkdir "$work/deb"
  dpkg-deb -x "$deb" "$work/deb" || die "dpkg-deb -x $deb"
  say "the .deb's control file" "$(dpkg-deb -f "$deb" Version)" "$version-1"
  say "the AppStream release" "$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
    "$work/deb/usr/share/metainfo/io.github.quellon.quellon.metainfo.xml" | head -1)" "$version"
  say "changelog.Debian" "$(zcat "$work/deb/usr/share/doc/quellon/changelog.Debian.gz" | head -1 |
    sed -n 's/^quellon (\([^)]*\)).*/\1/p')" "$version-1"
  say "the program's --version" "$(QT_QPA_PLATFORM=offscreen timeout 60 "$work/deb/usr/lib/quellon/quellon" --version </dev/null)" "quellon $version"
  say "the man page" "$(zcat "$work/deb/usr/share/man/man6/quellon.6.gz" | sed -n 's/^\.TH .*"Quellon \([^"]*\)".*/\1/p')" \
    "$version"
  unzip_to "$zip" "$work/zip"
  facts=$("$python" "$here/../wine/exe_facts.py" "$work/zip/Quellon/quellon.exe")
  say "VERSIONINFO" "$(sed -n 's/^version //p' <<<"$facts")" "$words $words"
  say "the version strings" "$(sed -n 's/^string ProductVersion //p' <<<"$facts")" "$version"
  say "the exe's manifest" "$(sed -n 's/^manifest //p' <<<"$facts")" "$words"
  say "the installer's ProductVersion" "$(msiinfo export "$msi" Property | tr -d '\r' |
    awk -F '\t' '$1 == "ProductVersion" { print $2 }')" "$version"
  unzip_to "$site" "$work/site"
  say "the page's footer" "$(sed -n 's|.*<footer[^>]*>Quellon \([^ ]*\) .*|\1|p' "$work/site/index.html")" "$version"
  tar -xzf "$tarball" -C "$work"
  say "the source's project" "$(sed -n 's/^project(Quellon VERSION \([^ ]*\) .*/\1/p' "$work/quellon-$version/CMakeLists.txt")" \
    "$version"
  ;;

deb)
  tests=$1 sim=$2
  # Its files: the program, its module and sounds in a private folder, the
  # command as a link to it, the desktop's files; owned by root, 0755 and 0644.
  listing=$(dpkg-deb --fsys-tarfile "$deb" | tar -tvf - | awk '{ print $1, $2, $6 }')
  want=$(cat <<LIST
drwxr-xr-x root/root ./usr/games/
lrwxrwxrwx root/root ./usr/games/quellon
lrwxrwxrwx root/root ./usr/games/quellon-terminal
drwxr-xr-x root/root ./usr/lib/quellon/
-rw-r--r-- root/root ./usr/lib/quellon/applause.wav
-rw-r--r-- root/root ./usr/lib/quellon/fire.wav
-rw-r--r-- root/root ./usr/lib/quellon/libquellon_voice.so
-rwxr-xr-x root/root ./usr/lib/quellon/quellon
-rwxr-xr-x root/root ./usr/lib/quellon/quellon-terminal
-rw-r--r-- root/root ./usr/share/applications/io.github.quellon.quellon.desktop
-rw-r--r-- root/root ./usr/share/doc/quellon/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/quellon/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/128x128/apps/quellon.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/256x256/apps/quellon.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/quellon.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/64x64/apps/quellon.png
-rw-r--r-- root/root ./usr/share/lintian/overrides/quellon
-rw-r--r-- root/root ./usr/share/man/man6/quellon-terminal.6.gz
-rw-r--r-- root/root ./usr/share/man/man6/quellon.6.gz
-rw-r--r-- root/root ./usr/share/metainfo/io.github.quellon.quellon.metainfo.xml
LIST
)
  got=$({ grep -v '/$' <<<"$listing"; grep -E ' \./usr/(games|lib/quellon)/$' <<<"$listing"; } | sort -k3)
  [ "$got" = "$(sort -k3 <<<"$want")" ] || fail "the .deb's files:
$(diff <(sort -k3 <<<"$want") <(echo "$got") || true)"
  dirs=$(grep '/$' <<<"$listing" | grep -v '^drwxr-xr-x root/root ' || true)
  [ -z "$dirs" ] || fail "folders not 0755 root's: $dirs"
  mkdir "$work/doc"
  dpkg-deb --fsys-tarfile "$deb" | tar -xf - -C "$work/doc" ./usr/share/doc/quellon/copyright
  grep -q '^License: MIT$' "$work/doc/usr/share/doc/quellon/copyright" || fail "the copyright names no MIT licence"
  grep -q '^License: Arphic-1999$' "$work/doc/usr/share/doc/quellon/copyright" || fail "the copyright names no Arphic-1999 licence"
  if command -v lintian >/dev/null; then
    # No error and no warning; lintian's info and pedantic tags are left to read.
    lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
    cat "$work/lintian.log"
  else
    fail "lintian is not installed"
  fi
  [ "$status" = 0 ] || exit 1
  # Unpacked into a scratch root and played to a record there.
  bash "$tests/install/install.sh" unpacked "$deb" "$sim"
  ;;

zip)
  tests=$1 run_sh=$2 prefix=$3 facts=$4 sim=$5
  names=$(zip_names "$zip" | sort | tr '\n' ' ')
  [ "$names" = "Quellon/LICENSE.txt Quellon/README.txt Quellon/applause.wav Quellon/fire.wav Quellon/quellon.exe " ] ||
    die "the zip holds: $names"
  unzip_to "$zip" "$work/zip"
  has_licence "$work/zip/Quellon/LICENSE.txt" || die "the zip's LICENSE.txt lacks a licence text"
  bash "$tests/wine/window.sh" record "$run_sh" "$prefix" "$work/zip/Quellon/quellon.exe" "$facts" "$sim"
  ;;

msi)
  tests=$1 run_sh=$2 prefix=$3 facts=$4 sim=$5 newer_dir=$6
  newer=("$newer_dir"/quellon-*.msi)
  [ ${#newer[@]} = 1 ] && [ -f "${newer[0]}" ] || die "no newer installer in $newer_dir to upgrade to"
  # What it installs, the licence texts among them.
  msiinfo export "$msi" File | tr -d '\r' | awk -F '\t' 'NR > 3 { print $3 }' | sort >"$work/files"
  grep -q -x 'LICENSE.txt' "$work/files" || die "the installer installs no LICENSE.txt: $(tr '\n' ' ' <"$work/files")"
  mkdir "$work/msi"
  (cd "$work/msi" && msiextract "$msi" >/dev/null) || die "msiextract $msi"
  licence=$(find "$work/msi" -name LICENSE.txt | head -1)
  [ -n "$licence" ] && has_licence "$licence" || die "the installer's LICENSE.txt lacks a licence text"
  QUELLON_MSI=$msi QUELLON_NEWER_MSI=${newer[0]} \
    bash "$tests/wine/window.sh" msi "$run_sh" "$prefix" "$(find "$work/msi" -name quellon.exe | head -1)" "$facts" "$sim"
  ;;

site)
  page_tests=$1 node=$2 chromium=$3 sim=$4
  unzip_to "$site" "$work/site"
  has_licence "$work/site/LICENSE.txt" || die "the site's LICENSE.txt lacks a licence text"
  grep -q '<a href="LICENSE.txt">' "$work/site/index.html" || die "the page's footer does not link LICENSE.txt"
  # The page tests from the web build, on the unpacked site: drawn, played to
  # a record, and played offline after one visit.
  export QUELLON_SITE=$work/site QUELLON_CHROMIUM=$chromium QUELLON_NATIVE_SIM=$sim
  for run in page_test:layout page_test:record device_test:offline; do
    echo "== ${run#*:}"
    "$node" "$page_tests/${run%%:*}.mjs" "${run#*:}" || die "the page test ${run#*:} fails on the released site"
  done
  ;;

source)
  tar -xzf "$tarball" -C "$work"
  src=$work/quellon-$version
  [ -d "$src" ] || die "the archive has no folder quellon-$version"
  [ -z "$(find "$src" -name '.git*' ! -name .gitignore ! -name .gitattributes)" ] || die "git metadata in the archive: $(find "$src" -name '.git*')"
  [ ! -e "$src/.git" ] || die "the archive holds .git"
  odd=$(tar -tvzf "$tarball" | awk '$1 !~ /^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x)$/ { print $1, $6 }')
  [ -z "$odd" ] || die "files neither 0644 nor 0755: $odd"
  for file in LICENSE assets/ARPHICPL.TXT; do [ -f "$src/$file" ] || die "the archive has no $file"; done
  # CMake's default generator; the benchmarks are a developer's. The build
  # yields the processors to the other tries, which play under Xvfb and Wine
  # meanwhile.
  cmake -S "$src" -B "$work/build" -DQUELLON_BUILD_BENCH=OFF >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; die "the source does not configure"; }
  nice -n 15 cmake --build "$work/build" --parallel "${QUELLON_JOBS:-$(nproc)}" >"$work/build.log" 2>&1 ||
    { tail -40 "$work/build.log" >&2; die "the source does not build"; }
  ctest --test-dir "$work/build" -L unit --parallel "${QUELLON_JOBS:-$(nproc)}" --output-on-failure ||
    die "the source's unit tests fail"
  ;;

*)
  echo "try.sh: no try $try" >&2
  exit 2
  ;;
esac
exit $status
