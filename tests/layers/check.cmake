# cmake -DROOT=<source folder> -P check.cmake
#
# The layers of the program and what each may include besides itself. The
# engine and the game.dat format are plain C++: they may name the standard
# library's headers and nothing else, so that every shell builds them as
# they are.
set(layers game highscore driver sim qt web win32 terminal)
set(allowed_game "")
set(allowed_highscore "game/platform.h")
set(allowed_driver "game" "highscore")
set(allowed_sim "game" "highscore")
set(allowed_qt "game" "highscore" "driver" "assets")
set(allowed_web "game" "highscore" "driver")
set(allowed_win32 "game" "highscore" "driver" "assets")
# The terminal is written against the driver and the engine's state alone.
set(allowed_terminal "game" "driver")
# Files that may include the standard library only.
set(standard_only "game/*" "highscore/format.*" "highscore/utf8.*")

set(standard_headers
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp
  csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
  execution expected filesystem format forward_list fstream functional future initializer_list iomanip
  ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource mutex new
  numbers numeric optional ostream queue random ranges ratio regex scoped_allocator semaphore set
  shared_mutex source_location span sstream stack stdexcept stop_token streambuf string string_view
  syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set
  utility valarray variant vector version
  # The coroutines of an older libc++, which the web build has.
  experimental/coroutine)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P check.cmake")
endif()

set(problems "")
set(edges "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.c)
  foreach(source IN LISTS sources)
    set(plain FALSE)
    foreach(pattern IN LISTS standard_only)
      string(REPLACE "." "\\." regex "${pattern}")
      string(REPLACE "*" "[^/]*" regex "${regex}")
      if(source MATCHES "^${regex}$")
        set(plain TRUE)
      endif()
    endforeach()
    file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(header ${CMAKE_MATCH_1})
        if(NOT header MATCHES "/")
          # Beside the file itself (a generated .moc, say).
          continue()
        endif()
        string(REGEX MATCH "^[^/]+" folder "${header}")
        if(folder STREQUAL layer)
          continue()
        endif()
        set(ok FALSE)
        foreach(allowed IN LISTS allowed_${layer})
          if(header STREQUAL allowed OR folder STREQUAL allowed)
            set(ok TRUE)
          endif()
        endforeach()
        if(ok)
          list(APPEND edges "${layer} -> ${folder}")
        else()
          list(APPEND problems "${source}: includes \"${header}\"; ${layer}/ may include ${allowed_${layer}}")
        endif()
      elseif(plain AND line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        list(FIND standard_headers "${CMAKE_MATCH_1}" found)
        if(found EQUAL -1)
          list(APPEND problems "${source}: includes <${CMAKE_MATCH_1}>, which is not the C++ standard library")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

list(REMOVE_DUPLICATES edges)
list(SORT edges)
foreach(edge IN LISTS edges)
  message(STATUS "${edge}")
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "includes that cross the layers:\n  ${text}")
endif()
