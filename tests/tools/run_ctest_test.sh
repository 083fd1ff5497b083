#!/usr/bin/env bash
# tools/run-ctest.sh, test.sh's ctest within the run's time, on a small
# project of its own (made here, run by the host's ctest): a fixture's
# set-up, a quick test, a test that sleeps 60 s, two tests after it and the
# fixture's clean-up, which leaves a file. Each case runs a fresh build
# folder, so that no cost data from a run before changes the order.
#   run_ctest_test.sh
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
runner=$here/../../tools/run-ctest.sh
work=$BRINE_BUILD_DIR/tests/tools/run_ctest_run
rm -rf "$work"
mkdir -p "$work/project"
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(budget NONE)
enable_testing()
add_test(NAME setup COMMAND touch set_up)
add_test(NAME quick COMMAND touch quick_ran)
add_test(NAME slow COMMAND sleep 60)
add_test(NAME after_one COMMAND true)
add_test(NAME after_two COMMAND true)
add_test(NAME cleanup COMMAND touch cleaned)
set_tests_properties(setup PROPERTIES FIXTURES_SETUP env)
set_tests_properties(cleanup PROPERTIES FIXTURES_CLEANUP env)
set_tests_properties(quick slow after_one after_two PROPERTIES FIXTURES_REQUIRED env)
CMAKE

status=0
check() {  # name condition-text command...
  local name=$1 what=$2
  shift 2
  "$@" || { echo "$name: $what; its output:"; cat "$out"; status=1; }
}
# name | seconds since the run began | budget | status (0 or non-zero) |
# the line that names the tests not run ("" for none) | cleaned (1/0) |
# ctest arguments
cases=(
  "time runs out in the slow test|0|4|non-zero|3 tests not run: after_one after_two cleanup|1|-j1"
  "no time left at the start|100|50|non-zero|6 tests not run: setup quick slow after_one after_two cleanup|0|-j1"
  "time enough, arguments passed on|0|600|0||1|-j1 -E slow"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name ago budget want line cleaned args <<<"$c"
  build=$work/build
  rm -rf "$build"
  cmake -S "$work/project" -B "$build" >/dev/null || { echo "$name: cmake failed"; exit 1; }
  out=$work/out.txt
  began=$SECONDS
  # shellcheck disable=SC2086
  BRINE_RUN_START=$(($(date +%s) - ago)) BRINE_RUN_BUDGET=$budget BRINE_RUN_CLEANUP_SECONDS=0 \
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
    check "$name" "no line \"...; $line\"" grep -qE "^run-ctest.sh: the time for tests ran out at .*; $line\$" "$out"
  else
    check "$name" "a line names tests not run" bash -c "! grep -q 'tests not run' '$out'"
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
