#!/usr/bin/env bash
# "/videomode" typed in the console of the real program with sizes the
# device cannot serve (99999 x 99999, and a width of 0): each is answered
# with one line on the console and in the log, the mode stays as it was
# (no device reset, no fallback, 1024 x 768 saved at exit), and the program
# goes on drawing until "/quit".
#   videomode_program_test.sh BRINEDELVER_EXE KEEPER_EXE PRESS_DIALOG_EXE
set -u
exe=$1 keeper=$2 press=$3
. "$(dirname "${BASH_SOURCE[0]}")/../support/program_run.sh"
program_run_begin videomode_program_test "$BRINE_BUILD_DIR/tests/app/videomode_run" "$keeper"
extra_keys="v d e o m c n D a s w r minus 0 4 8 9"

# Types "/$command" again until the log has WANT (a stall can spoil the
# line; a spoiled line of these sizes is refused as well, with other
# numbers), 120 s at most.
command_until() {  # want
  console_command_until "$command" 120 20 0 grep -qF "$1" log.txt || fail "no \"$1\" in the log after \"/$command\""
}
resets() { grep -c "Creating or resetting the device" log.txt; }

start_program "$exe" -console
open_console
created=$(resets)
for pair in "99999 99999 0 0|videomode 99999 x 99999 refused: sides 1 to 16384" \
  "0 480 0 0|videomode 0 x 480 refused: sides 1 to 16384"; do
  command="videomode ${pair%%|*}"
  command_until "${pair#*|}"
done
gone "$game" && fail "the program ended after the refused modes"
[ "$(resets)" = "$created" ] || fail "the device was reset or made again after the refused modes"
log_has "trying to fallback to previous mode" && fail "a refused mode was tried on the device"
log_has "Exception code" && fail "the program crashed"

# The console shows the answers: its text as con_Dump writes it.
console_command_until "con_Dump answer" 120 20 0 grep -qF "videomode 0 x 480 refused" answer ||
  fail "con_Dump wrote no console text with the answers"
for line in "videomode 99999 x 99999 refused: sides 1 to 16384" \
  "videomode 0 x 480 refused: sides 1 to 16384"; do
  grep -qxF "$line" <(tr -d '\r' <answer) || fail "the console does not show \"$line\": $(cat answer)"
done

# Still drawing: F12 is answered by the main loop with a new screenshot.
screenshot || fail "the program stopped answering after the refused modes"
quit_by_console 1
grep -q 'vidWidth="1024"' data/config.cfg && grep -q 'vidHeight="768"' data/config.cfg ||
  fail "config.cfg not saved with the mode of the start: $(cat data/config.cfg)"
finish
echo "videomode_program_test: passed"
