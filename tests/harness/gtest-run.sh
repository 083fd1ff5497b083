#!/usr/bin/env bash
# Runs a GoogleTest program of the build under Wine (ctest's command for
# every brine_add_gtest test) and passes on its exit status, with these
# exceptions:
# - a program that ends before GoogleTest wrote its results at the end of
#   the run has crashed or was ended. A stack overflow ends a Wine process
#   before any handler of the program's own can run, and with an exit
#   status that is not the crash's (0 after failed tests has been seen), so
#   status 0 counts only together with the result file;
# - status 0 with a result file that counts failed tests or errors fails;
# - when Wine's own error lines (stderr) show that the program could not
#   start because of the test machine (the X display refused a connection),
#   the failure says so. Nothing is run again.
#   gtest-run.sh PROGRAM [ARGS...]
set -u
exe=${1:?program}
shift
prog=$(basename "$exe")
# Relative paths: GoogleTest places its result in the folder it started in.
result="gtest-${prog%.exe}-$$.xml"
errors="gtest-${prog%.exe}-$$.err"
rm -f "$result" "$errors"
# Standard error goes on to ctest as it comes and into a file that is read
# after the run.
exec 3> >(exec tee "$errors" >&2)
copier=$!
GTEST_OUTPUT="xml:$result" "${BRINE_WINE:?the Wine launcher}" "$exe" "$@" 2>&3
code=$?
exec 3>&-

# result_count NAME: the NAME attribute of the result's <testsuites>
# element, or nothing when the file has none.
result_count() {
  sed -n "s/^<testsuites .* $1=\"\([0-9][0-9]*\)\".*/\1/p" "$result" | head -n 1
}

# The copier ends once no process holds the pipe; a Wine service that the
# program started may hold it longer, and then what arrived so far is read.
wait_for_copier() {
  for _ in $(seq 1 50); do
    kill -0 "$copier" 2>/dev/null || return 0
    sleep 0.1
  done
}

# environment_cause: the test machine's fault that Wine's error lines show:
# a thread that gets no X connection ends the program with status 1; a
# program that gets none at its start has no display driver, so no window
# and no Direct3D device.
environment_cause() {
  wait_for_copier
  local line
  line=$(grep -a -m 1 -e "x11drv: Can't open display" -e "no driver could be loaded" "$errors" 2>/dev/null | tr -d '\r')
  if [ -n "$line" ]; then
    echo "the X server of the test display refused Wine's connection, a fault of the test machine, not of the program (Wine: $line)"
  fi
}

if [ ! -s "$result" ]; then
  cause=$(environment_cause)
  echo "gtest-run: $prog ended with exit status $code before it wrote its results: ${cause:-it crashed}" >&2
  [ "$code" = 0 ] && code=1
elif [ "$code" != 0 ]; then
  cause=$(environment_cause)
  [ -z "$cause" ] || echo "gtest-run: $prog failed (exit status $code) while $cause" >&2
else
  failures=$(result_count failures)
  errored=$(result_count errors)
  if [ -z "$failures" ] || [ -z "$errored" ]; then
    echo "gtest-run: $prog ended with exit status 0, but its result file counts no failures and errors: it is damaged" >&2
    code=1
  elif [ "$failures" != 0 ] || [ "$errored" != 0 ]; then
    echo "gtest-run: $prog ended with exit status 0, but its results count $failures failed tests and $errored errors" >&2
    code=1
  fi
fi
rm -f "$result" "$errors"
exit "$code"
