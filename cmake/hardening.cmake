# The hardening that Debian's dpkg-buildflags gives a package, in the
# project's own build, so that a plain `cmake --build` makes the same program
# as the .deb. Ours go in front of CMAKE_<LANG>_FLAGS and the linker flags:
# a packager's own CXXFLAGS and LDFLAGS come after them and win.
if(NOT QUELLON_HARDEN OR QUELLON_SANITIZE OR QUELLON_FUZZ OR EMSCRIPTEN)
  return()
endif()

if(WIN32)
  # MinGW's stack protector comes from libssp, which the static link takes
  # in as it is: no DLL beside the program.
  set(harden_compile -fstack-protector-strong)
  set(harden_link -fstack-protector-strong)
else()
  set(harden_compile -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  set(harden_link -Wl,-z,relro -Wl,-z,now)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  # The fortified functions need the optimiser (glibc warns without it): in
  # the optimised build types, and in any other (None, as Debian's helpers
  # pass) whose flags optimise. A packager who gives a level of their own
  # (CPPFLAGS) keeps it.
  if(CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  elseif(CMAKE_CXX_FLAGS MATCHES "(^| )-O([1-9sz]|fast)?( |$)")
    add_compile_definitions(_FORTIFY_SOURCE=2)
  else()
    add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  endif()
endif()
list(JOIN harden_compile " " harden_compile)
list(JOIN harden_link " " harden_link)
foreach(lang C CXX)
  string(STRIP "${harden_compile} ${CMAKE_${lang}_FLAGS}" CMAKE_${lang}_FLAGS)
endforeach()
foreach(kind EXE SHARED MODULE)
  string(STRIP "${harden_link} ${CMAKE_${kind}_LINKER_FLAGS}" CMAKE_${kind}_LINKER_FLAGS)
endforeach()
