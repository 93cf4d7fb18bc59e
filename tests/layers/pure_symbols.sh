#!/usr/bin/env bash
# pure_symbols.sh LIBRARY...
#   The engine and the game.dat format build for every shell, so they may call
#   nothing but the C++ runtime and the C standard library's own functions:
#   no iconv, no file, no POSIX call. Fails on any symbol a library needs from
#   outside itself that is not on the list below. A fortified build calls the
#   checked forms of the same C functions (__fprintf_chk for fprintf), and the
#   compiler may write an fputs of a fixed text as fwrite.
set -euo pipefail

status=0
for library in "$@"; do
  defined=$(nm -C --defined-only "$library" | sed -n 's/^[0-9a-f]* [A-Za-z] //p' | sort -u)
  needed=$(nm -C -u "$library" | sed -n 's/^ *U //p' | sort -u)
  outside=$(comm -23 <(printf '%s\n' "$needed") <(printf '%s\n' "$defined") |
    grep -Ev '^(std::|(vtable|typeinfo|typeinfo name) for (__cxxabiv1::|std::)|operator (new|delete)|__cxa_|__gxx_personality|_Unwind_|__ubsan_|__asan_|__sanitizer_|__stack_chk_fail$|mem(chr|cmp|cpy|move|set)$|strlen$|abort$|floor$|f(printf|puts|write)$|__(fprintf|mem(cpy|move|set))_chk$|stderr$|__dso_handle$|_GLOBAL_OFFSET_TABLE_$)' || true)
  if [ -n "$outside" ]; then
    echo "$(basename "$library") needs what a portable library must not:"
    printf '%s\n' "$outside" | sed 's/^/  /'
    status=1
  else
    echo "$(basename "$library"): the standard libraries only"
  fi
done
exit $status
