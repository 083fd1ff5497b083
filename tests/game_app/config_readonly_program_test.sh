#!/usr/bin/env bash
# A data\config.cfg that the player made read-only: BrineDelver.exe starts
# on it, and its save at exit fails with one log line, leaves the file
# exactly as it was and no temporary file beside it; the log still ends
# with "Log end".
#   config_readonly_program_test.sh BRINEDELVER_EXE KEEPER_EXE PRESS_DIALOG_EXE
set -u
exe=$1 keeper=$2 press=$3
support=$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)
. "$support/program_run.sh"
program_run_begin config_readonly_program_test "$BRINE_BUILD_DIR/tests/game_app/config_readonly_run" "$keeper" with-data

# A configuration the program would write differently (the variables it
# registers are missing, an attribute it does not know is there).
printf '<config vidWidth="1024" vidHeight="768" vidBkFormat="22" vidDsFormat="75" vidFullScreen="0" musVolume="30" hi0="Keep|77" oldSetting="1" />\n' \
  >data/config.cfg
cp data/config.cfg config_before.cfg
chmod a-w data/config.cfg

launch "$exe" -console -map 'data\levels\level'
wait_for 180 log_has "First frame presented" || fail "no frame presented"
wait_for 30 find_window || fail "no window titled Game"
open_console
quit_by_console 1
chmod u+w data/config.cfg
cmp -s config_before.cfg data/config.cfg || fail "the read-only config.cfg was changed: $(cat data/config.cfg)"
leftovers=$(find data -maxdepth 1 -type f ! -name config.cfg ! -name delver.dat -newer config_before.cfg)
[ -z "$leftovers" ] || fail "the failed save left files behind: $leftovers"
lines=$(grep -c 'cannot save' log.txt)
[ "$lines" = 1 ] || fail "the failed save wrote $lines log lines, not one"
grep 'cannot save' log.txt
finish
echo "config_readonly_program_test: passed"
