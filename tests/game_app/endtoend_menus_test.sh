#!/usr/bin/env bash
# The game's first start on the run data the build made, as a player would
# start it: Start Game in the start dialog; the splash screen (an X capture:
# screenshots work only in the main loop); the main menu (six rows, the
# green selection, the corner picture over the scene); the music volume
# lowered on the Options page; Quit Game, Yes and "Log end" last; the saved
# config.cfg keeps the mode (1024 x 768 on the 1024 x 768 test display,
# where the window frame clips the client area) and holds the lower volume.
#   endtoend_menus_test.sh BRINEDELVER_EXE KEEPER_EXE PRESS_DIALOG_EXE
set -u
exe=$1 keeper=$2 press=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../support/program_run.sh"
. "$here/game_steps.sh"
program_run_begin endtoend_menus_test "$BRINE_BUILD_DIR/tests/game_app/endtoend_menus_run" "$keeper" with-data
default_config

start_to_menu splash
check_pictures "the main menu's corner picture" '
i = img[0]
corner, left = stats(i, 800, 740, 1010, 766), stats(i, 20, 740, 230, 766)
print("corner", describe(corner), "| bottom left", describe(left))
assert corner["lum"] > left["lum"] + 15 or corner["std"] > left["std"] + 10 or corner["bright"] > left["bright"] + 0.1
' "$shot"

lower_music_volume
quit_by_menu 6 1
check_saved_config
finish
echo "endtoend_menus_test: passed (music volume 40 -> $saved_volume saved)"
