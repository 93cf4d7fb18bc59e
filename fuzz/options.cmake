# Everything in a fuzzing build carries the fuzzer's coverage and the
# sanitizers; only the targets in fuzz/ link libFuzzer's main.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QUELLON_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
if(QUELLON_SANITIZE)
  message(FATAL_ERROR "QUELLON_FUZZ brings its own sanitizers; leave QUELLON_SANITIZE off")
endif()
# Clang 14 cannot emit the function-type check of -fsanitize=function for a
# coroutine's split parts when coverage is on ("cannot represent a difference
# across sections"); the engine's procedures are coroutines.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=all
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
