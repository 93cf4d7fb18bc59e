#!/usr/bin/env bash
# run.sh [--rewrite] SIM NAME.script: runs one scenario in a folder of its own
# and compares the transcript with NAME.expected. With --rewrite, or with
# QUELLON_REWRITE=1 in the environment, the transcript replaces NAME.expected
# instead and the change is shown as a diff; the other checks still run.
# A SIM ending in .js is the WebAssembly build, which node runs.
#
# Lines of the script that start with "#!" set up and check the run (the
# game reads them as comments). Texts use the transcript's escapes.
#   #! before TEXT   game.dat holds TEXT before the run
#   #! after TEXT    game.dat must hold TEXT after the run
#   #! gamedat-dir   game.dat is a folder, so saving fails
#   #! seed N        --seed N
#   #! exit N        the exit code (default 0)
#   #! stderr TEXT   the first line on standard error
#   #! stderr-last TEXT  the last line on standard error
# A save must replace game.dat (a new file, even with the same bytes); a save
# that failed or was kept must leave the very same file.
set -euo pipefail

rewrite=${QUELLON_REWRITE:-0}
if [ "${1:-}" = --rewrite ]; then
  rewrite=1
  shift
fi
sim=("$1")
[[ $1 == *.js ]] && sim=(node "$1")
script=$2
expected=${script%.script}.expected

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The transcript's escapes, with \" for a double quote, which %b lacks.
unescape() { local s=${1//\\\"/\\x22}; printf '%b' "$s"; }

seed=1 want_exit=0 want_stderr= want_stderr_last= want_after= check_after=0
while IFS= read -r line; do
  case "$line" in
    '#! before '*) unescape "${line#'#! before '}" >"$work/game.dat" ;;
    '#! after '*) want_after=${line#'#! after '}; check_after=1 ;;
    '#! gamedat-dir') mkdir "$work/game.dat" ;;
    '#! seed '*) seed=${line#'#! seed '} ;;
    '#! exit '*) want_exit=${line#'#! exit '} ;;
    '#! stderr '*) want_stderr=${line#'#! stderr '} ;;
    '#! stderr-last '*) want_stderr_last=${line#'#! stderr-last '} ;;
  esac
done <"$script"

# A save replaces the file (a new inode), so that a rewrite with the same
# bytes still shows; a failed or kept save leaves the very same file.
inode() { [ -f "$work/game.dat" ] && stat -c %i "$work/game.dat" || echo none; }
inode_before=$(inode)

status=0
"${sim[@]}" --dir "$work" --seed "$seed" "$script" >"$work/out" 2>"$work/err" || status=$?

fail=0
if [ "$rewrite" = 1 ]; then
  if [ -e "$expected" ] && cmp -s "$work/out" "$expected"; then
    echo "$(basename "$expected") unchanged"
  else
    echo "rewriting $(basename "$expected"):"
    diff -uN "$expected" "$work/out" --label "$(basename "$expected") (old)" --label "$(basename "$expected") (new)" || true
    cp "$work/out" "$expected"
  fi
elif ! cmp -s "$work/out" "$expected"; then
  echo "transcript differs from $(basename "$expected"):"
  diff "$expected" "$work/out" | head -40 || true
  fail=1
fi
if [ "$status" != "$want_exit" ]; then
  echo "exit code $status, expected $want_exit"
  cat "$work/err"
  fail=1
fi
if [ -n "$want_stderr" ] && [ "$(head -n 1 "$work/err")" != "$want_stderr" ]; then
  echo "standard error: $(head -n 1 "$work/err")"
  echo "expected:       $want_stderr"
  fail=1
fi
if [ -n "$want_stderr_last" ] && [ "$(tail -n 1 "$work/err")" != "$want_stderr_last" ]; then
  echo "standard error ends: $(tail -n 1 "$work/err")"
  echo "expected:            $want_stderr_last"
  fail=1
fi
inode_after=$(inode)
if [ "$inode_before" != none ]; then
  if grep -q '^save "' "$work/out" && [ "$inode_after" = "$inode_before" ]; then
    echo "the transcript says save, but game.dat is the file it was before the run"
    fail=1
  elif grep -q -x -e 'save failed' -e 'save kept' "$work/out" && [ "$inode_after" != "$inode_before" ]; then
    echo "the save failed or was kept, but game.dat was replaced"
    fail=1
  fi
fi
if [ "$check_after" = 1 ]; then
  if ! cmp -s "$work/game.dat" <(unescape "$want_after"); then
    echo "game.dat afterwards:"
    od -c "$work/game.dat" | head -5
    fail=1
  fi
fi
exit $fail
