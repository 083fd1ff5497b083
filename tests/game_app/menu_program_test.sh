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

rm -f log.txt
"$BRINE_WINE" "$exe" -console >game.out 2>&1 </dev/null &
game=$!
pids+=($game)
"$BRINE_WINE" "$press" "Brine Delver 3D [Quellmark-Games]" 1 60000 >press.out 2>&1 </dev/null ||
  fail "no start dialog"
# The two splash screens take 2 x 4 s before the first frame of the loop.
wait_for 90 log_has "First frame presented" || fail "no frame presented"
wait_for 20 find_window || fail "no window titled Game"
# The items have grown into place.
sleep 2
key F12
wait_for 20 test -s screen00.tga || fail "F12 wrote no screenshot of the main menu"
sleep 0.5
python3 - "$(dirname "${BASH_SOURCE[0]}")/../support" screen00.tga <<'PY' || fail "the main menu's texts are not on the screenshot"
import sys
sys.path.insert(0, sys.argv[1])
from image_stats import *
i = load(sys.argv[2])
assert i.width == 1024 and 700 <= i.height <= 768, (i.width, i.height)
# The items sit around the screen's middle (y 284 .. 534 of 768).
green = count(i, 300, 250, 724, 560, MENU_SELECTED)
grey = count(i, 300, 250, 724, 560, MENU_UNSELECTED)
print("menu text pixels: selected", green, "unselected", grey)
assert green >= 50 and grey >= 200, (green, grey)
PY
open_console
quit_by_console
finish
echo "menu_program_test: passed"
