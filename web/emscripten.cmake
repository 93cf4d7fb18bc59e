# The build for the browser and for node: the same engine and game.dat format
# as WebAssembly, quellon-sim under node with the host's files, and the page.
# Configure with emcmake; the window, the benchmarks and the GoogleTest suites
# belong to the native builds.
set(QUELLON_BUILD_WINDOW OFF CACHE BOOL "" FORCE)
set(QUELLON_BUILD_BENCH OFF CACHE BOOL "" FORCE)

# The script lines and the boxes stop a run by throwing; emscripten leaves
# exceptions uncaught unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# emcmake's emulator passes node a flag that current node refuses.
find_program(QUELLON_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUELLON_NODE})

# The page plays the sounds from its own folder, as the desktop game does.
set(QUELLON_SOUND_DIR ${CMAKE_BINARY_DIR}/site)

# emscripten's link step runs its JavaScript optimiser under node, which needs
# Debian's acorn on its module path.
find_path(QUELLON_ACORN_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs /usr/local/lib/node_modules
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT QUELLON_ACORN_MODULES)
  message(FATAL_ERROR "emscripten's link step needs acorn for node (Debian: node-acorn)")
endif()
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=${QUELLON_ACORN_MODULES}")

# Copies `source` to `destination` at build time, whenever the source changes,
# and appends the destination to the list named `outputs` for a target to
# depend on: the site and the page's tests run from copies in the build folder.
function(quellon_copy_file source destination outputs)
  add_custom_command(OUTPUT ${destination}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${destination}
    DEPENDS ${source} VERBATIM)
  set(${outputs} ${${outputs}} ${destination} PARENT_SCOPE)
endfunction()
# Debian 12's emscripten keeps coroutines in <experimental/coroutine>, which
# its clang calls deprecated at every co_await; the engine uses them as a
# newer library would (game/procedure.h).
add_compile_options(-Wno-deprecated-experimental-coroutine)
