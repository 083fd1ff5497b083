#!/usr/bin/env bash
# The end of a GoogleTest program on the project's test main: after the
# tests, the program's own clean-up still runs (the destructors of static
# objects), and the exit status tells how it went: 0 when the tests passed,
# 1 when one failed, 3 and the crash report when the clean-up crashed,
# although every test passed. Run as ctest runs every GoogleTest program
# (gtest-run.sh), a program that ran out of stack fails, whatever exit
# status Wine gave it.
# The "fake" cases run gtest-run.sh with a fake launcher
# (fake_gtest_launcher.sh) in place of Wine: status 0 counts only with a
# result file whose counts of failed tests and errors are 0, and a program
# that Wine could not connect to the X display is reported as the test
# machine's fault.
#   test_end_test.sh END_PROBE_EXE
set -u
probe=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
run="$BRINE_BUILD_DIR/tests/harness/end_run"
rm -rf "$run"
mkdir -p "$run"
cd "$run" || exit 1
status=0
while IFS='|' read -r kind mode want text; do
  if [ "$kind" = fake ]; then
    FAKE_GTEST=$mode BRINE_WINE="$here/fake_gtest_launcher.sh" \
      bash "$here/gtest-run.sh" fake_tests.exe >probe.out 2>probe.err </dev/null
  else
    BRINE_END_PROBE=$mode bash "$here/gtest-run.sh" "$probe" >probe.out 2>probe.err </dev/null
  fi
  code=$?
  [ "$want" = nonzero ] && [ "$code" != 0 ] && want=$code
  out=$(cat probe.out probe.err | tr -d '\r')
  echo "$kind $mode: exit status $code (want $want)"
  if [ "$code" != "$want" ] || ! grep -qF "$text" <<<"$out"; then
    echo "$kind $mode: want exit status $want and the line \"$text\"; the output was:"
    echo "$out"
    status=1
  fi
  if ls gtest-* >/dev/null 2>&1; then
    echo "$kind $mode: gtest-run.sh left its files: $(ls gtest-*)"
    status=1
  fi
done <<'CASES'
probe|clean|0|static object destroyed
probe|fail|1|static object destroyed
probe|crash|3|test program crashed: exception 0xc0000005
probe|overflow|nonzero|before it wrote its results: it crashed
fake|pass|0|fake: standard error passes on
fake|failed|1|gtest-run: fake_tests.exe ended with exit status 0, but its results count 2 failed tests and 0 errors
fake|errored|1|gtest-run: fake_tests.exe ended with exit status 0, but its results count 0 failed tests and 1 errors
fake|damaged|1|gtest-run: fake_tests.exe ended with exit status 0, but its result file counts no failures and errors: it is damaged
fake|failed_status|1|
fake|crash|1|gtest-run: fake_tests.exe ended with exit status 1 before it wrote its results: it crashed
fake|nodisplay|1|gtest-run: fake_tests.exe ended with exit status 1 before it wrote its results: the X server of the test display refused Wine's connection, a fault of the test machine, not of the program (Wine: 0024:err:winediag:x11drv_init_thread_data x11drv: Can't open display: :7.
fake|nodevice|1|gtest-run: fake_tests.exe failed (exit status 1) while the X server of the test display refused Wine's connection, a fault of the test machine, not of the program (Wine: 0024:err:winediag:nodrv_CreateWindow Application tried to create a window, but no driver could be loaded.)
CASES
[ $status = 0 ] && echo "test_main_end_test: passed"
exit $status
