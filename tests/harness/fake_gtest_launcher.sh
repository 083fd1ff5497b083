#!/usr/bin/env bash
# Stands in for the Wine launcher in test_end_test.sh: instead of running
# PROGRAM it ends as a GoogleTest program does in the case FAKE_GTEST names,
# writing the result file that GTEST_OUTPUT ("xml:PATH") asks for or not.
#   fake_gtest_launcher.sh PROGRAM [ARGS...]
set -u
result=${GTEST_OUTPUT#xml:}

# results TESTS FAILURES ERRORS: a result file as GoogleTest writes it.
results() {
  cat >"$result" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="$1" failures="$2" disabled="0" errors="$3" time="0.01" timestamp="2026-01-01T00:00:00.000" name="AllTests">
  <testsuite name="Fake" tests="$1" failures="$2" disabled="0" skipped="0" errors="$3" time="0.01" timestamp="2026-01-01T00:00:00.000">
  </testsuite>
</testsuites>
XML
}

case ${FAKE_GTEST:?case} in
  pass) echo "fake: standard error passes on" >&2; results 2 0 0; exit 0 ;;
  failed) results 3 2 0; exit 0 ;;
  errored) results 3 0 1; exit 0 ;;
  # Cut short after the element's name: no counts to read.
  damaged) printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuites\n' >"$result"; exit 0 ;;
  failed_status) results 3 1 0; exit 1 ;;
  crash) exit 1 ;;
  # What Wine prints and does when a thread of the program gets no
  # connection to the X display.
  nodisplay)
    printf '%s\r\n' "0024:err:winediag:x11drv_init_thread_data x11drv: Can't open display: :7. Please ensure that your X server is running and that \$DISPLAY is set correctly." >&2
    exit 1 ;;
  # What Wine prints when the program got no X connection at its start:
  # the tests that need a device fail.
  nodevice)
    printf '%s\r\n' "0024:err:winediag:nodrv_CreateWindow Application tried to create a window, but no driver could be loaded." >&2
    results 3 1 0
    exit 1 ;;
  *) echo "fake_gtest_launcher: unknown case $FAKE_GTEST" >&2; exit 2 ;;
esac
