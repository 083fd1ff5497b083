#!/usr/bin/env bash
# BrineDelver.exe started without "-map" shows its two splash screens, then
# the main menu over the menu level: an F12 screenshot shows the menu's
# texts (the selected item in menuSelectedClr, the others in
# menuUnselectedClr) in the middle of the screen; "/quit" ends it.
#   menu_program_test.sh BRINEDELVER_EXE KEEPER_EXE PRESS_DIALOG_EXE
set -u
exe=$1 keeper=$2 press=$3
. "$(dirname "${BASH_SOURCE[0]}")/../support/program_run.sh"
program_run_begin menu_program_test "$BRINE_BUILD_DIR/tests/game_app/menu_program_run" "$keeper" with-data

# The two splash screens take 2 x 4 s before the first frame of the loop.
start_program "$exe" -console
# Screenshots until the items have grown into place.
await_screen "the main menu's texts are not on the screenshot" 30 menu.txt '
i = img[0]
assert i.width == 1024 and 700 <= i.height <= 768, (i.width, i.height)
# The items sit around the middle of the screen (y 284 .. 534 of 768).
green = count(i, 300, 250, 724, 560, MENU_SELECTED)
grey = count(i, 300, 250, 724, 560, MENU_UNSELECTED)
print("menu text pixels: selected", green, "unselected", grey)
assert green >= 50 and grey >= 200, (green, grey)
'
open_console
quit_by_console 1
finish
echo "menu_program_test: passed"
