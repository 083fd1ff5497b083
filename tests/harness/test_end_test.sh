#!/usr/bin/env bash
# The end of a GoogleTest program on the project's test main: after the
# tests, the program's own clean-up still runs (the destructors of static
# objects), and the exit status tells how it went: 0 when the tests passed,
# 1 when one failed, 3 and the crash report when the clean-up crashed,
# although every test passed. Run as ctest runs every GoogleTest program
# (gtest-run.sh), a program that ran out of stack fails, whatever exit
# status Wine gave it.
#   test_end_test.sh END_PROBE_EXE
set -u
probe=$1
runner=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/gtest-run.sh
run="$BRINE_BUILD_DIR/tests/harness/end_run"
rm -rf "$run"
mkdir -p "$run"
cd "$run" || exit 1
status=0
for case in 'clean 0 static object destroyed' 'fail 1 static object destroyed' \
  'crash 3 test program crashed: exception 0xc0000005' \
  'overflow nonzero before it wrote its results: it crashed'; do
  read -r mode want text <<<"$case"
  BRINE_END_PROBE=$mode bash "$runner" "$probe" >probe.out 2>probe.err </dev/null
  code=$?
  [ "$want" = nonzero ] && [ "$code" != 0 ] && want=$code
  out=$(cat probe.out probe.err | tr -d '\r')
  echo "$mode: exit status $code (want $want)"
  if [ "$code" != "$want" ] || ! grep -qF "$text" <<<"$out"; then
    echo "$mode: want exit status $want and the line \"$text\"; the output was:"
    echo "$out"
    status=1
  fi
done
[ $status = 0 ] && echo "test_main_end_test: passed"
exit $status
