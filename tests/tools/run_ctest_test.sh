#!/usr/bin/env bash
# tools/run-ctest.sh, test.sh's ctest within the run's time, on a small
# project of its own (made here, run by the host's ctest): a fixture's
# set-up, two quick tests, one that fails, a test that sleeps 60 s, two
# tests after it and the fixture's clean-up, which leaves a file. Names
# with "+" and "." are taken as text: "quick.2" must not pass for
# "quick_2", nor "clean+up" miss itself as a pattern. Each case runs a fresh
# build folder, so that no cost data from a run before changes the order.
#   run_ctest_test.sh
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
runner=$here/../../tools/run-ctest.sh
work=$BRINE_BUILD_DIR/tests/tools/run_ctest_run
rm -rf "$work"
mkdir -p "$work/project" "$work/broken_python"
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(budget NONE)
enable_testing()
add_test(NAME setup COMMAND touch set_up)
add_test(NAME quick+1 COMMAND touch quick_ran)
add_test(NAME quick_2 COMMAND true)
add_test(NAME broken COMMAND false)
add_test(NAME slow COMMAND sleep 60)
add_test(NAME quick.2 COMMAND true)
add_test(NAME after COMMAND true)
add_test(NAME clean+up COMMAND touch cleaned)
set_tests_properties(setup PROPERTIES FIXTURES_SETUP env)
set_tests_properties(clean+up PROPERTIES FIXTURES_CLEANUP env)
set_tests_properties(quick+1 quick_2 broken slow quick.2 after PROPERTIES FIXTURES_REQUIRED env)
CMAKE
# A python3 that fails, first on the PATH: the listing of the tests fails.
printf '#!/bin/sh\nexit 1\n' >"$work/broken_python/python3"
chmod +x "$work/broken_python/python3"

status=0
check() {  # name condition-text command...
  local name=$1 what=$2
  shift 2
  "$@" || { echo "$name: $what; its output:"; cat "$out"; status=1; }
}
# The one line of the runner's own (beginning "run-ctest.sh: ") matches the
# glob; with "" there is none. Called through check.
# shellcheck disable=SC2317
line_is() {  # glob
  local lines
  lines=$(grep '^run-ctest.sh: ' "$out")
  if [ -z "$1" ]; then
    [ -z "$lines" ]
  else
    # shellcheck disable=SC2053
    [[ $lines == $1 ]]
  fi
}
listing_failed='run-ctest.sh: listing the tests failed (ctest --show-only=json-v1 or python3, status 1): no test run'
# name | seconds since the run began | budget | python3 broken (1/0) |
# status (0 or non-zero) | the runner's line (a glob, "" for none) |
# cleaned (1; 0: no test ran) | ctest arguments
# The first case's 20 s leave a loaded machine time to list the tests and
# run the quick ones before the stop (the listing comes out of the budget).
cases=(
  "time runs out in the slow test|0|20|0|non-zero|run-ctest.sh: the time for tests ran out at *; 3 tests not run: quick.2 after clean+up|1|-j1 -E broken"
  "no time left at the start|100|50|0|non-zero|run-ctest.sh: the time for tests ran out at *; 8 tests not run: setup quick+1 quick_2 broken slow quick.2 after clean+up|0|-j1"
  "time enough, arguments passed on|0|600|0|0||1|-j1 -E slow|broken"
  "ctest stops at a failure|0|600|0|non-zero|run-ctest.sh: ctest ended with status 8 before running 3 tests: quick.2 after clean+up|1|-j1 --stop-on-failure -E slow"
  "the listing fails, no time left|100|50|0|non-zero|$listing_failed|0|-j1 --repeat bogus"
  "the listing fails, time enough|0|600|1|non-zero|$listing_failed|0|-j1 -E slow|broken"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name ago budget nopython want line cleaned args <<<"$c"
  build=$work/build
  rm -rf "$build"
  cmake -S "$work/project" -B "$build" >/dev/null || { echo "$name: cmake failed"; exit 1; }
  out=$work/out.txt
  began=$SECONDS
  path=$PATH
  [ "$nopython" = 1 ] && path=$work/broken_python:$PATH
  # shellcheck disable=SC2086
  PATH=$path BRINE_RUN_START=$(($(date +%s) - ago)) BRINE_RUN_BUDGET=$budget BRINE_RUN_CLEANUP_SECONDS=0 \
    bash "$runner" "$build" $args >"$out" 2>&1
  got=$?
  took=$((SECONDS - began))
  echo "$name: status $got after $took s"
  if [ "$want" = 0 ]; then
    check "$name" "status $got, want 0" [ $got = 0 ]
  else
    check "$name" "status 0, want a failure" [ $got != 0 ]
  fi
  if [ -n "$line" ]; then
    check "$name" "no line \"$line\" alone" line_is "$line"
  else
    check "$name" "a line of the runner's" line_is ""
  fi
  if [ "$cleaned" = 1 ]; then
    check "$name" "the fixture's clean-up did not run" [ -f "$build/cleaned" ]
  else
    check "$name" "a test ran" bash -c "[ ! -f '$build/cleaned' ] && [ ! -f '$build/quick_ran' ]"
  fi
  # The slow test is ended at the stop time, long before its 60 s.
  check "$name" "took $took s: the slow test was not stopped" [ $took -lt 50 ]
done
[ $status = 0 ] && echo "run_ctest_test: passed"
exit $status
