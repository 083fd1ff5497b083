#!/usr/bin/env bash
# Runs a GoogleTest program of the build under Wine (ctest's command for
# every brine_add_gtest test) and passes on its exit status, with one
# exception: a program that ends before GoogleTest wrote its results at
# the end of the run has crashed. A stack overflow ends a Wine process
# before any handler of the program's own can run, and with an exit status
# that is not the crash's (0 after failed tests has been seen), so status 0
# counts only together with the result file.
#   gtest-run.sh PROGRAM [ARGS...]
set -u
exe=${1:?program}
shift
# A relative path: GoogleTest places it in the working folder it started in.
result="gtest-$(basename "$exe" .exe)-$$.xml"
rm -f "$result"
GTEST_OUTPUT="xml:$result" "${BRINE_WINE:?the Wine launcher}" "$exe" "$@"
code=$?
if [ ! -s "$result" ]; then
  echo "gtest-run: $(basename "$exe") ended with exit status $code before it wrote its results: it crashed" >&2
  [ "$code" = 0 ] && code=1
fi
rm -f "$result"
exit "$code"
