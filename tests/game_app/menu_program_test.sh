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
python3 - screen00.tga <<'PY' || fail "the main menu's texts are not on the screenshot"
import sys
d = open(sys.argv[1], 'rb').read()
w, h, bpp = d[12] | d[13] << 8, d[14] | d[15] << 8, d[16] // 8
assert w == 1024 and 700 <= h <= 768, (w, h)
top = d[17] & 0x20
def px(x, y):
  row = y if top else h - 1 - y
  o = 18 + d[0] + (row * w + x) * bpp
  return d[o + 2], d[o + 1], d[o]
green = grey = 0
# The items sit around the screen's middle (y 284 .. 534 of 768).
for y in range(int(h * 250 / 768), int(h * 560 / 768)):
  for x in range(300, 724):
    r, g, b = px(x, y)
    if g >= 200 and r <= 80 and b <= 80:
      green += 1
    if abs(r - 0x70) <= 8 and abs(g - 0x70) <= 8 and abs(b - 0x70) <= 8:
      grey += 1
print("menu text pixels: selected", green, "unselected", grey)
assert green >= 50 and grey >= 200, (green, grey)
PY
key grave
sleep 0.3
for attempt in 1 2 3; do
  for k in slash q u i t Return; do key "$k"; done
  for _ in $(seq 1 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game" 2>/dev/null || break
done
kill -0 "$game" 2>/dev/null && fail "the program did not quit on /quit"
finish
echo "menu_program_test: passed"
