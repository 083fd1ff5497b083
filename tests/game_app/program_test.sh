#!/usr/bin/env bash
# BrineDelver.exe runs the Game under the test display: started with
# "-console -map data\levels\level" it skips the splash screens, builds the
# main menu, then starts level 0 of that series on its intro page. Press Fire
# (Return) plays it: an F12 screenshot shows the ground, the models and the
# HUD; the arrow keys move the hero, who digs into the earth. The console
# command "quit" ends it with "Log end" last, and the config.cfg it saved
# loads again on a second start.
#   program_test.sh BRINEDELVER_EXE KEEPER_EXE PRESS_DIALOG_EXE
set -u
exe=$1 keeper=$2 press=$3
support=$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)
. "$support/program_run.sh"
program_run_begin game_program_test "$BRINE_BUILD_DIR/tests/game_app/program_run" "$keeper" with-data

start_program "$exe" -console -map 'data\levels\level'
# The menu level was loaded first (start-up), then level 0 of "-map".
wait_for 30 log_has "Loading Level" || fail "level 0 did not start"
log_has "Cannot load level" && fail "a level failed to load"

# Press Fire on the intro page (pressed again while the page stays), then
# play with the ground, the models and the HUD on the screen.
leave_intro
await_screen "level 0 is not played on the screen" 60 play.txt 'assert check_play(img[0])'
before=$shot
log_has "Cannot load bubbles4.ogg" && fail "the shipped bubble sound did not load"

# The hero's start cell lies in a dug row with earth above and below it:
# holding Up digs a way into the earth, and the ground and the hero's model
# change on the screen.
dig_and_check "$before"
kill -0 "$game" 2>/dev/null || fail "the program ended while playing"

open_console
quit_by_console 1
grep -q 'vidWidth="1024"' data/config.cfg && grep -q 'vidHeight="768"' data/config.cfg ||
  fail "config.cfg not saved with the configured mode"

# The saved configuration loads again: the second start reaches the frame.
start_program "$exe" -console
log_has "Cannot open cfg" && fail "the saved config.cfg does not load"
log_has "is not supported" && fail "the second start refused the saved mode"
open_console
quit_by_console 1
finish
echo "game_program_test: passed"
