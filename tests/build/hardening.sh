#!/usr/bin/env bash
# The programs carry the hardening of a distribution's package.
#   hardening.sh elf FILE...            hardening-check (Debian's devscripts) on each
#   hardening.sh elf --cppflags FLAGS COMPILE_COMMANDS FILE...
#                                       and every compile of the build had FLAGS (CPPFLAGS)
#   hardening.sh pe OBJDUMP FILE...     a Windows program's header and imports
set -euo pipefail

kind=$1
shift
status=0
fail() { echo "FAIL: $*"; status=1; }

case $kind in
elf)
  if [ "${1:-}" = --cppflags ]; then
    flags=$2 commands=$3
    shift 3
    # Each flag, as a word of each compile's command line.
    read -r -a words <<<"$flags"
    compiles=$(/usr/bin/python3 -c 'import json, sys; [print(c["command"]) for c in json.load(open(sys.argv[1]))]' "$commands")
    [ -n "$compiles" ] || fail "$commands lists no compile"
    for word in "${words[@]}"; do
      missing=$(grep -v -c -F -- " $word " <<<"$compiles" || true)
      [ "$missing" = 0 ] || fail "$missing of $(wc -l <<<"$compiles") compiles lack $word: $(grep -v -m1 -F -- " $word " <<<"$compiles")"
    done
    [ "$status" = 0 ] && echo "ok: every one of $(wc -l <<<"$compiles") compiles has $flags"
  fi
  command -v hardening-check >/dev/null || { echo "skipped: hardening-check (devscripts) is not installed"; exit 77; }
  for file in "$@"; do
    # Debian 12's start files (crti.o's _init) are built without
    # -fcf-protection, so the linker cannot mark a program as built with it;
    # the code of ours must carry it all the same: main, called from libc
    # through a pointer, starts with an end-branch.
    hardening-check --nocfprotection "$file" || fail "hardening-check: $file"
    if nm "$file" | grep -q ' T main$'; then
      objdump -d --no-show-raw-insn "$file" | grep -A1 '^[0-9a-f]* <main>:$' | grep -q endbr64 ||
        fail "$file: main does not start with endbr64 (built without -fcf-protection)"
    fi
  done
  ;;
pe)
  objdump=$1
  shift
  for file in "$@"; do
    header=$("$objdump" -p "$file")
    for feature in NX_COMPAT DYNAMIC_BASE HIGH_ENTROPY_VA; do
      grep -qw "$feature" <<<"$header" || fail "$file: no $feature"
    done
    # Linked statically: Windows' own DLLs only, none of MinGW's (libssp-0,
    # libgcc_s, libstdc++, libwinpthread); and of those only known DLLs,
    # which Windows takes from the system folder whatever lies beside the
    # program (winmm, say, is loaded at run time from there).
    imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$header")
    foreign=$(grep -Eiv '^(advapi32|comdlg32|gdi32|kernel32|msvcrt|ole32|oleaut32|shell32|shlwapi|user32|ws2_32)\.dll$' <<<"$imports" || true)
    [ -z "$foreign" ] || fail "$file imports DLLs that are not Windows' known DLLs: $foreign"
    # The stack protector's failure handler is linked in only when the
    # program's code calls it, and the release build strips the symbols.
    grep -q 'stack smashing detected' "$file" || fail "$file: no stack protector"
  done
  ;;
*)
  echo "usage: hardening.sh elf FILE... | pe OBJDUMP FILE..." >&2
  exit 2
  ;;
esac
[ "$status" = 0 ] && echo "ok: $kind hardening of $*"
exit $status
