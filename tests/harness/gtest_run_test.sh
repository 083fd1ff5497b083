#!/usr/bin/env bash
# How gtest-run.sh judges the end of a GoogleTest program, with a fake
# launcher (fake_gtest_launcher.sh) in place of Wine: the exit status
# counts together with the result file's counts of failed tests and errors,
# a missing result file is a crash, and a program that Wine could not
# connect to the X display is reported as the test machine's fault.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
run="$BRINE_BUILD_DIR/tests/harness/gtest_run"
rm -rf "$run"
mkdir -p "$run"
cd "$run" || exit 1
status=0
while IFS='|' read -r mode want text; do
  FAKE_GTEST=$mode BRINE_WINE="$here/fake_gtest_launcher.sh" \
    bash "$here/gtest-run.sh" fake_tests.exe >out.txt 2>err.txt </dev/null
  code=$?
  out=$(cat out.txt err.txt | tr -d '\r')
  echo "$mode: exit status $code (want $want)"
  if [ "$code" != "$want" ] || ! grep -qF "$text" <<<"$out"; then
    echo "$mode: want exit status $want and the line \"$text\"; the output was:"
    echo "$out"
    status=1
  fi
  if ls gtest-* >/dev/null 2>&1; then
    echo "$mode: gtest-run.sh left its files: $(ls gtest-*)"
    status=1
  fi
done <<'CASES'
pass|0|fake: standard error passes on
failed|1|gtest-run: fake_tests.exe ended with exit status 0, but its results count 2 failed tests and 0 errors
errored|1|gtest-run: fake_tests.exe ended with exit status 0, but its results count 0 failed tests and 1 errors
damaged|1|gtest-run: fake_tests.exe ended with exit status 0, but its result file counts no failures and errors: it is damaged
failed_status|1|
crash|1|gtest-run: fake_tests.exe ended with exit status 1 before it wrote its results: it crashed
nodisplay|1|gtest-run: fake_tests.exe ended with exit status 1 before it wrote its results: the X server of the test display refused Wine's connection, a fault of the test machine, not of the program (Wine: 0024:err:winediag:x11drv_init_thread_data x11drv: Can't open display: :7.
nodevice|1|gtest-run: fake_tests.exe failed (exit status 1) while the X server of the test display refused Wine's connection, a fault of the test machine, not of the program (Wine: 0024:err:winediag:nodrv_CreateWindow Application tried to create a window, but no driver could be loaded.)
CASES
[ $status = 0 ] && echo "gtest_run_test: passed"
exit $status
