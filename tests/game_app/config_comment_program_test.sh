#!/usr/bin/env bash
# A data\config.cfg with a comment "config" in front of its config element
# (as a player may mark a file edited by hand): BrineDelver.exe takes the
# element's values, and its save at exit keeps them.
#   config_comment_program_test.sh BRINEDELVER_EXE KEEPER_EXE PRESS_DIALOG_EXE
set -u
exe=$1 keeper=$2 press=$3
support=$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)
. "$support/program_run.sh"
program_run_begin config_comment_program_test "$BRINE_BUILD_DIR/tests/game_app/config_comment_run" "$keeper" with-data

printf '<?xml version="1.0" encoding="windows-1251" standalone="yes" ?>\n<!--config-->\n<config vidWidth="1024" vidHeight="768" vidBkFormat="22" vidDsFormat="75" vidFullScreen="0" musVolume="30" hi0="Keep|77" />\n' \
  >data/config.cfg

launch "$exe" -console -map 'data\levels\level'
wait_for 180 log_has "First frame presented" || fail "no frame presented"
wait_for 30 find_window || fail "no window titled Game"
open_console
quit_by_console 1
for pair in 'musVolume="30"' 'hi0="Keep|77"'; do
  grep -qF "$pair" data/config.cfg || fail "the saved config.cfg lost $pair: $(cat data/config.cfg)"
done
finish
echo "config_comment_program_test: passed"
