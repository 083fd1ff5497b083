# Test helpers. Every test runs under Wine inside the build folder's own
# environment (prefix, persistent wineserver, private Xvfb display), which the
# fixture "wine_env" starts before the first test and stops after the last.
#
#   brine_add_gtest(NAME n SOURCES ... [LIBS ...] [TIMEOUT s] [LABELS ...] [SERIAL])
#     a GoogleTest console program with the project's test main (assertion
#     reports go to stderr, never to a dialog), run by gtest-run.sh, which
#     fails a run that ended before its results were written.
#   brine_add_program_test(NAME n TARGET t [ARGS ...] [TIMEOUT s] [LABELS ...] [SERIAL])
#     an executable target of the project (a benchmark, a tool) run as a test.
#   brine_add_script_test(NAME n SCRIPT file [ARGS ...] [TIMEOUT s] [LABELS ...] [SERIAL])
#     a bash script; it finds the Wine launcher in $BRINE_WINE and the build
#     folder in $BRINE_BUILD_DIR.
#   brine_add_game_script_test(NAME n SCRIPT file [ARGS ...] [TIMEOUT s] [LABELS ...])
#     a bash script that runs the real program under the test display: its
#     first arguments are BrineDelver.exe, the keeper of Wine's desktop
#     (app_keeper) and the start dialog's press tool (press_dialog), then
#     ARGS; labelled display and run alone.
#
# SERIAL runs the test alone: the real program draws only while its window
# is the active one.
#
# TIMEOUT defaults to 300 s, the limit of most tests, and no test that runs
# beside others has a lower one, although most take seconds: on a busy
# machine, in the first minutes of a run, when the fuzzers' native builds
# run beside the parallel tests, a test of 5 s has taken 90 s. The display
# tests that run alone take turns, so their limits add up: each has about
# three times what it took on two cores beside three busy processes (given
# beside it), at least 180 s (240 s for a start of the real program). A
# hang past the run's time is cut by tools/run-ctest.sh.

set(BRINE_HARNESS_DIR ${CMAKE_CURRENT_LIST_DIR}/../tests/harness)

function(_brine_test_properties name timeout labels serial)
  if(NOT timeout)
    set(timeout 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED wine_env
    TIMEOUT ${timeout}
    LABELS "${labels}"
    ENVIRONMENT "BRINE_BUILD_DIR=${CMAKE_BINARY_DIR};BRINE_WINE=${BRINE_HARNESS_DIR}/wine-run.sh;BRINE_TIMEOUT=${timeout}")
  # Tests that open windows on the one test display take turns: a window
  # of one test must never cover, activate or take the input of another's.
  if("display" IN_LIST labels)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK test_display)
  endif()
  if(serial)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

function(brine_add_gtest)
  cmake_parse_arguments(T "SERIAL" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} brine_test_main)
  brine_target_flags(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND bash ${BRINE_HARNESS_DIR}/gtest-run.sh $<TARGET_FILE:${T_NAME}>)
  _brine_test_properties(${T_NAME} "${T_TIMEOUT}" "${T_LABELS}" "${T_SERIAL}")
endfunction()

function(brine_add_script_test)
  cmake_parse_arguments(T "SERIAL" "NAME;SCRIPT;TIMEOUT" "ARGS;LABELS" ${ARGN})
  add_test(NAME ${T_NAME} COMMAND bash ${T_SCRIPT} ${T_ARGS})
  _brine_test_properties(${T_NAME} "${T_TIMEOUT}" "${T_LABELS}" "${T_SERIAL}")
endfunction()

function(brine_add_program_test)
  cmake_parse_arguments(T "SERIAL" "NAME;TARGET;TIMEOUT" "ARGS;LABELS" ${ARGN})
  add_test(NAME ${T_NAME} COMMAND ${T_TARGET} ${T_ARGS})
  _brine_test_properties(${T_NAME} "${T_TIMEOUT}" "${T_LABELS}" "${T_SERIAL}")
endfunction()

function(brine_add_game_script_test)
  cmake_parse_arguments(T "" "NAME;SCRIPT;TIMEOUT" "ARGS;LABELS" ${ARGN})
  brine_add_script_test(NAME ${T_NAME} SCRIPT ${T_SCRIPT}
    ARGS $<TARGET_FILE:BrineDelver> $<TARGET_FILE:app_keeper> $<TARGET_FILE:press_dialog> ${T_ARGS}
    TIMEOUT ${T_TIMEOUT}
    LABELS ${T_LABELS} display
    SERIAL)
endfunction()
