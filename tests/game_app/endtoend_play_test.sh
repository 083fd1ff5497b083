#!/usr/bin/env bash
# The game played from its main menu on the run data the build made: New
# Game and level 0's intro page (its name, "Get Ready!", Press Fire
# selected); Press Fire and play with the ground, the hero's model and the
# HUD; the arrow keys dig; Escape shows the in-game menu, where Quit Game
# and Yes end the program with "Log end" last.
#   endtoend_play_test.sh BRINEDELVER_EXE KEEPER_EXE PRESS_DIALOG_EXE
set -u
exe=$1 keeper=$2 press=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../support/program_run.sh"
. "$here/game_steps.sh"
program_run_begin endtoend_play_test "$BRINE_BUILD_DIR/tests/game_app/endtoend_play_run" "$keeper" with-data
default_config

start_to_menu
# New Game is selected; a Return lost to a stall is pressed again while
# the main menu stays with New Game selected (a second one on the intro
# page would press Fire).
new_game_started() {
  log_has "Loading Level" && return 0
  menu_state
  menu_is 6 0 && return 1
  return 2
}
press_until Return 120 15 new_game_started || fail "New Game loaded no level"
log_has "Cannot load level" && fail "level 0 failed to load"
await_screen "level 0's intro page is not on the screen" 90 intro.txt "$LEVEL0_INTRO"

press_fire "play with the HUD is not on the screen"
# The hero leaves the dug row of its start cell into earth, so the ground
# changes under and around it.
dig_and_check "$shot"
quit_from_game 1
finish
echo "endtoend_play_test: passed"
