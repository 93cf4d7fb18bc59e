#!/usr/bin/env bash
# exe_check.sh PYTHON EXE VERSION: the program's version resource and its
# manifest say the project's version, its icon has every size that Windows asks for, and its
# header carries no build time, so that two builds of one commit match.
set -euo pipefail
python=$1 exe=$2 version=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
facts=$("$python" "$here/exe_facts.py" "$exe")
words=$version
while [ "$(echo "$words" | tr -cd . | wc -c)" -lt 3 ]; do words=$words.0; done
status=0
for want in "version $words $words" "string FileVersion $version" "string ProductVersion $version" \
  "string ProductName Quellon" "manifest $words" "icon 16 20 24 32 40 48 64 256" "timestamp 0"; do
  grep -q -x -F "$want" <<<"$facts" || { echo "FAIL: no '$want' in $exe" >&2; status=1; }
done
[ "$status" = 0 ] || { echo "-- what it holds:" >&2; echo "$facts" >&2; exit 1; }
grep -q '^string FileDescription ..' <<<"$facts" || { echo "FAIL: no description in $exe" >&2; exit 1; }
echo "ok: $exe is version $version with icons of $(sed -n 's/^icon //p' <<<"$facts") pixels"
