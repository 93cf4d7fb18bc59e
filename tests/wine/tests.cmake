# The tests of the Windows build, run under Wine (tests/wine/run.sh prefixes
# every Windows program with it): the scenarios through quellon-sim.exe, the
# engine's and game.dat's unit tests, and the window on a virtual display.

# Debian ships GoogleTest as source; it is built here with the cross compiler.
set(QUELLON_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source, built for the target")
set(INSTALL_GTEST OFF)
set(gtest_disable_pthreads ON)
add_subdirectory(${QUELLON_GTEST_SOURCE} ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main gmock gmock_main)
  if(TARGET ${target})
    target_compile_options(${target} PRIVATE -Wno-error)
  endif()
endforeach()
include(GoogleTest)

set(wine_run bash ${CMAKE_CURRENT_SOURCE_DIR}/wine/run.sh ${PROJECT_BINARY_DIR}/wine)

# The scenario runner calls one program: a script that runs the .exe.
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/quellon-sim
     CONTENT "#!/bin/sh\nexec bash '${CMAKE_CURRENT_SOURCE_DIR}/wine/run.sh' '${PROJECT_BINARY_DIR}/wine' '$<TARGET_FILE:quellon-sim>' \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(GLOB scenarios CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scenarios/*.script)
foreach(script IN LISTS scenarios)
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME scenario.${name}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scenarios/run.sh ${CMAKE_CURRENT_BINARY_DIR}/quellon-sim ${script})
  set_tests_properties(scenario.${name} PROPERTIES ENVIRONMENT "DISPLAY=" TIMEOUT 120 LABELS scenario)
endforeach()

# Unit tests that hold on every system, and the Windows store's and the
# window's own. Test discovery runs the programs, so it waits for ctest.
add_executable(highscore_test highscore_test.cpp)
add_executable(game_file_test game_file_test.cpp)
add_executable(engine_test property_test.cpp catalogue_test.cpp engine_test.cpp)
add_executable(sim_test sim_test.cpp)
add_executable(windows_store_test wine/store_test.cpp)
add_executable(clock_test clock_test.cpp)
add_executable(driver_test driver_test.cpp)
add_executable(window_slot_test wine/window_slot_test.cpp)
# Replaces operator new for the whole program, so it stands alone.
add_executable(read_memory_test read_memory_test.cpp)
target_compile_options(read_memory_test PRIVATE -Wno-mismatched-new-delete)
target_link_libraries(highscore_test PRIVATE quellon_highscore)
target_link_libraries(game_file_test PRIVATE quellon_highscore)
target_link_libraries(engine_test PRIVATE quellon_engine)
target_link_libraries(sim_test PRIVATE quellon_sim_lib)
target_link_libraries(windows_store_test PRIVATE quellon_highscore)
target_link_libraries(clock_test PRIVATE quellon_engine)
target_link_libraries(driver_test PRIVATE quellon_driver)
target_link_libraries(read_memory_test PRIVATE quellon_highscore)
target_link_libraries(window_slot_test PRIVATE quellon_win32)
if(QUELLON_STRICT_CELLS)
  target_compile_definitions(engine_test PRIVATE QUELLON_STRICT_CELLS)
endif()
# The store's test has a main of its own: started again with --hold, it is
# the other process that holds game.dat open.
target_link_libraries(windows_store_test PRIVATE gtest)
target_link_options(windows_store_test PRIVATE -municode)
foreach(test highscore_test game_file_test engine_test sim_test clock_test driver_test read_memory_test
             window_slot_test)
  target_link_libraries(${test} PRIVATE gtest_main)
endforeach()
foreach(test highscore_test game_file_test engine_test sim_test windows_store_test clock_test driver_test
             read_memory_test window_slot_test)
  gtest_discover_tests(${test} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES ENVIRONMENT "DISPLAY=" TIMEOUT 300 LABELS unit)
endforeach()

# QUELLON_TRACE as the window takes it, said as on Linux.
add_executable(quellon-trace-open trace_open.cpp)
target_link_libraries(quellon-trace-open PRIVATE quellon_driver)
add_test(NAME driver.trace_open COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/trace_open.sh ${wine_run}
                                        $<TARGET_FILE:quellon-trace-open>)
set_tests_properties(driver.trace_open PROPERTIES ENVIRONMENT "DISPLAY=" LABELS unit)

# The window under Wine on an Xvfb of its own. The record game's bytes come
# from a Linux build's quellon-sim when one is named, else from this build's.
set(QUELLON_LINUX_SIM "" CACHE FILEPATH "A Linux build's quellon-sim, for the bytes the window's record must match")
add_executable(quellon-window-facts wine/window_facts.cpp)
if(QUELLON_LINUX_SIM)
  set(record_sim ${QUELLON_LINUX_SIM})
else()
  set(record_sim ${CMAKE_CURRENT_BINARY_DIR}/quellon-sim)
endif()
set(window_checks look play hold quit record unwritten logout closebox readonly dpi copies winmm)
# For window_wine.winmm: a stand-in winmm.dll that marks its loading, and a
# program that imports winmm by name, the test's control.
add_library(winmm_standin SHARED wine/winmm/standin.cpp)
set_target_properties(winmm_standin PROPERTIES OUTPUT_NAME winmm PREFIX "" RUNTIME_OUTPUT_DIRECTORY
                      ${CMAKE_CURRENT_BINARY_DIR}/winmm ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/winmm/lib)
add_executable(winmm-importer wine/winmm/importer.cpp)
target_link_libraries(winmm-importer PRIVATE winmm)
# The installer: installed, played to a record, upgraded to a newer version
# (one more in the third number, which Windows Installer compares) and
# removed.
if(TARGET windows_msi)
  set(patch 0)
  if(NOT "${PROJECT_VERSION_PATCH}" STREQUAL "")
    set(patch ${PROJECT_VERSION_PATCH})
  endif()
  math(EXPR patch "${patch} + 1")
  set(newer ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${patch})
  quellon_add_msi(tests/quellon-${newer}.msi ${newer})
  add_custom_target(newer_msi ALL DEPENDS ${PROJECT_BINARY_DIR}/tests/quellon-${newer}.msi)
  list(APPEND window_checks msi)
endif()
foreach(check IN LISTS window_checks)
  add_test(NAME window_wine.${check}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine/window.sh ${check} ${CMAKE_CURRENT_SOURCE_DIR}/wine/run.sh
                   ${PROJECT_BINARY_DIR}/wine $<TARGET_FILE:quellon> $<TARGET_FILE:quellon-window-facts> ${record_sim})
  # Each starts Wine's services afresh in the shared prefix, so one at a time.
  set_tests_properties(window_wine.${check} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL TRUE LABELS e2e)
  if(check STREQUAL winmm)
    set_tests_properties(
      window_wine.winmm PROPERTIES ENVIRONMENT
                                   "QUELLON_WINMM_STANDIN=$<TARGET_FILE:winmm_standin>;QUELLON_WINMM_IMPORTER=$<TARGET_FILE:winmm-importer>")
  endif()
  if(check STREQUAL msi)
    set_tests_properties(
      window_wine.msi PROPERTIES ENVIRONMENT
                                 "QUELLON_MSI=${PROJECT_BINARY_DIR}/quellon-${PROJECT_VERSION}.msi;QUELLON_NEWER_MSI=${PROJECT_BINARY_DIR}/tests/quellon-${newer}.msi")
  endif()
endforeach()

# The window on a system that gives it no waitable timer: the same game.
add_executable(quellon-no-timer WIN32 ${PROJECT_SOURCE_DIR}/win32/main.cpp ${PROJECT_SOURCE_DIR}/win32/quellon.rc
                                      wine/no_timer.cpp)
target_include_directories(quellon-no-timer PRIVATE ${PROJECT_SOURCE_DIR} ${QUELLON_WIN32_BINARY_DIR})
target_link_libraries(quellon-no-timer PRIVATE quellon_win32)
set_target_properties(quellon-no-timer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/no-timer)
# The resources that quellon.exe's build makes: its icon and manifest.
add_dependencies(quellon-no-timer quellon)
add_test(NAME window_wine.no_timer
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine/window.sh play ${CMAKE_CURRENT_SOURCE_DIR}/wine/run.sh
                 ${PROJECT_BINARY_DIR}/wine $<TARGET_FILE:quellon-no-timer> $<TARGET_FILE:quellon-window-facts>
                 ${record_sim})
set_tests_properties(window_wine.no_timer PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL TRUE LABELS e2e)

# The programs' --help and --version, answered before any window.
add_test(NAME scenario.options COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/options.sh quellon-sim ${PROJECT_VERSION} -
                                       ${CMAKE_CURRENT_BINARY_DIR}/quellon-sim)
set_tests_properties(scenario.options PROPERTIES LABELS scenario)
add_test(NAME window_wine.options COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/options.sh quellon ${PROJECT_VERSION} -
                                          ${wine_run} $<TARGET_FILE:quellon>)
set_tests_properties(window_wine.options PROPERTIES RUN_SERIAL TRUE LABELS e2e)

# What the Wine wrapper passes on from a program, and what it adds when one
# fails.
add_test(NAME build.wine_wrapper COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine/wrapper_test.sh
                                         ${CMAKE_CURRENT_SOURCE_DIR}/wine/run.sh ${PROJECT_BINARY_DIR}/wine)
set_tests_properties(build.wine_wrapper PROPERTIES LABELS build)

# What Explorer reads from quellon.exe: its version and its icon's sizes.
find_program(QUELLON_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
add_test(NAME windows_exe.resources
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine/exe_check.sh ${QUELLON_PYTHON3} $<TARGET_FILE:quellon>
                 ${PROJECT_VERSION})
set_tests_properties(windows_exe.resources PROPERTIES LABELS build)
# The programs' header: no data run as code, moved anywhere in a 64-bit
# address space, the stack protector linked in, Windows' own DLLs only.
if(QUELLON_HARDEN)
  add_test(NAME build.hardening COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/build/hardening.sh pe ${CMAKE_OBJDUMP}
                                        $<TARGET_FILE:quellon> $<TARGET_FILE:quellon-sim>)
  set_tests_properties(build.hardening PROPERTIES LABELS build)
endif()
