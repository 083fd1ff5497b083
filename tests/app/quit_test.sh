#!/usr/bin/env bash
# The real program quit while its input set-up is still running: on a
# stand-in dinput8.dll whose mouse cooperative level is held until the
# program's window has gone and then fails, Alt+F4 closes the window (as
# the system's close does: WM_CLOSE, no quit event of the game). The
# failure that follows is part of leaving: exit status 1, "Log end" last in
# the log, no assertion report and no box.
#   quit_test.sh BRINEDELVER_EXE KEEPER_EXE PRESS_DIALOG_EXE FAKE_DINPUT8_DLL
set -u
exe=$1 keeper=$2 press=$3 dll=$4
. "$(dirname "${BASH_SOURCE[0]}")/../support/program_run.sh"
program_run_begin quit_test "$BRINE_BUILD_DIR/tests/app/quit_run" "$keeper"
# A program's own folder is searched first for the libraries it loads: a
# copy of the program beside the stand-in and the sound library.
cp "$exe" "$(dirname "$exe")/bass.dll" "$dll" . || fail "cannot copy the program and its libraries"
BRINE_DLL_OVERRIDES="dinput8=n" BRINE_FAKE_DINPUT_HOLD="mouse.SetCooperativeLevel" \
  start_program "$run/BrineDelver.exe" -console
wait_for 60 test -e dinput8_held.txt || fail "the input set-up never came to its held step"
log_has "input: Di thread started" || fail "the input module did not start"
# Pressed again while the window stays 30 s after the last press (a press
# a stall lost), until the program has ended (120 s at most); a window
# already gone is not pressed again.
deadline=$((SECONDS + 120))
xdotool key --window "$wid" alt+F4
until wait_for 30 gone "$game"; do
  [ $SECONDS -lt $deadline ] || fail "the program did not end after Alt+F4"
  find_window && xdotool key --window "$wid" alt+F4
done
exit_status_is 1
log_ends
log_has "Assertion failed" && fail "the input set-up's failure at the quit was reported"
grep -qF "input: Di thread leaving by command" log.txt || fail "the input worker did not leave by command"
finish
echo "quit_test: passed"
