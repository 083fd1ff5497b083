#!/usr/bin/env bash
# The game on the run data the build made, played end to end as a player
# would: Start Game in the start dialog; the splash screen (an X capture:
# screenshots work only in the main loop); the main menu (rows, the green
# selection, the corner picture); the music volume lowered on the Options
# page; New Game and level 0's intro page; Press Fire and play with ground,
# models and the HUD; the arrow keys digging; Escape, Quit Game, Yes and
# "Log end" last. The saved config.cfg loads on a second start, which keeps
# the mode (1024 x 768 on the 1024 x 768 test display, where the window frame
# clips the client area) and the changed volume; there the password "kelp"
# starts level 5, whose intro page shows the password in the level's name.
#   endtoend_test.sh BRINEDELVER_EXE KEEPER_EXE PRESS_DIALOG_EXE
set -u
exe=$1 keeper=$2 press=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
support=$here/../support
. "$support/program_run.sh"
program_run_begin endtoend_test "$BRINE_BUILD_DIR/tests/game_app/endtoend_run" "$keeper" with-data
# The configuration a fresh build writes, in the one mode the plain test
# display lists.
sed -e 's/vidWidth="[0-9]*"/vidWidth="1024"/' -e 's/vidHeight="[0-9]*"/vidHeight="768"/' \
  -e 's/vidBkFormat="[0-9]*"/vidBkFormat="22"/' -e 's/vidDsFormat="[0-9]*"/vidDsFormat="75"/' \
  "$here/../../data/config.default.cfg" >data/config.cfg
grep -q 'musVolume="40"' data/config.cfg || fail "the default configuration's music volume is not 40"

check() {  # what python-code files...: runs the code with the pictures as img[0..]
  local what=$1 code=$2
  shift 2
  python3 - "$support" "$@" <<PY || fail "$what"
import sys
sys.path.insert(0, sys.argv[1])
from image_stats import *
img = [load(f) for f in sys.argv[2:]]
$code
PY
}

# Takes a screenshot each second (ten tries) until CODE passes on it, as
# img[0]; its output goes to OUT. A page fades in over half a second.
await_shot() {  # what out python-code
  local what=$1 out=$2 code=$3
  for _ in $(seq 1 10); do
    sleep 1
    screenshot || fail "F12 wrote no screenshot ($what)"
    python3 - "$support" "$shot" <<PY >"$out" 2>&1 && { cat "$out"; return 0; }
import sys
sys.path.insert(0, sys.argv[1])
from image_stats import *
img = [load(f) for f in sys.argv[2:]]
$code
PY
  done
  cat "$out"
  fail "$what"
}

# The menu page on a fresh screenshot: $rows rows, row $sel selected.
menu_state() {
  screenshot || fail "F12 wrote no screenshot"
  read -r rows sel < <(python3 "$support/image_stats.py" "$shot" menu |
    sed -n 's/.*selection (\([0-9-]*\), \([0-9-]*\))/\1 \2/p')
  rows=${rows:-0} sel=${sel:--1}
}

# Moves the menu selection to row TARGET of a page of ROWS rows, pressing Up
# or Down and checking the screenshot after each press (a press that a
# stall repeated or lost is corrected by the next one).
select_row() {  # rows target
  local want_rows=$1 target=$2
  for _ in $(seq 1 12); do
    menu_state
    if [ "$rows" = "$want_rows" ] && [ "$sel" = "$target" ]; then return 0; fi
    if [ "$rows" = "$want_rows" ] && [ "$sel" -ge 0 ]; then
      if [ "$sel" -lt "$target" ]; then key Down; else key Up; fi
    fi
    # The selection's colour changes over menuSelectTimeout (800 ms); a
    # screenshot in between shows no selection and is taken again.
    sleep 0.6
  done
  fail "cannot select row $target of $want_rows (last seen: $rows rows, row $sel)"
}

# Waits until the menu shows a page of ROWS rows (after an Enter or Escape).
wait_page() {  # rows [seconds]
  for _ in $(seq 1 "${2:-10}"); do
    sleep 0.5
    menu_state
    [ "$rows" = "$1" ] && [ "$sel" -ge 0 ] && return 0
  done
  return 1
}

quit_by_menu() {  # rows of the main page (6, or 7 with Resume Game while a game runs)
  # Quit Game is the sixth row; its page asks "Abandon Game?" with Yes, No.
  # A Return lost to a stall leaves the main page up, one that reached the
  # wrong row resumes the game: both are tried again once.
  local shown=0
  for _ in 1 2; do
    select_row "$1" 5
    key Return
    wait_page 2 && { shown=1; break; }
    [ "$rows" = 0 ] && { key Escape; wait_page "$1" || true; }
  done
  [ $shown = 1 ] || fail "no quit confirmation page"
  select_row 2 0
  key Return
  for _ in $(seq 1 200); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game" 2>/dev/null && fail "Yes on the quit page did not end the program"
  log_ends
}

# ---- First start.
launch "$exe"
# The splash screens: a black screen with the title picture across the
# middle, before the first frame of the main loop.
splash=0 deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ]; do
  log_has "First frame presented" && break
  if xwd -root -silent -out "splash.xwd" 2>/dev/null &&
    python3 - "$support" "splash.xwd" <<'PY' >splash.txt 2>&1; then
import sys
sys.path.insert(0, sys.argv[1])
from image_stats import *
i = load(sys.argv[2])
assert (i.width, i.height) == (1024, 768), (i.width, i.height)
# Black around the title picture in the middle (the first splash's is
# 512 x 32, the second's 128 x 16: both cover the middle's centre) and the
# corner picture at the bottom right.
top, middle = stats(i, 0, 40, 1024, 330), stats(i, 440, 360, 584, 410)
bottom, corner = stats(i, 0, 450, 700, 730), stats(i, 800, 748, 1010, 766)
print("splash: top", describe(top), "| middle", describe(middle), "| bottom", describe(bottom), "| corner", describe(corner))
assert top["dark"] > 0.98 and bottom["dark"] > 0.98
assert middle["dark"] < 0.9 and middle["std"] > 10
assert corner["dark"] < 0.5
PY
    splash=1
    break
  fi
  sleep 0.2
done
[ $splash = 1 ] || fail "no X capture showed the splash screen: $(cat splash.txt 2>/dev/null)"
cat splash.txt

wait_for 60 log_has "First frame presented" || fail "no frame presented"
wait_for 20 find_window || fail "no window titled Game"
log_has "is not supported" && fail "the launcher refused the configured mode"

# The main menu: six rows (New Game, Password, Hiscore, Options, Help, Quit
# Game), the first selected in green, and the corner picture at the bottom
# right over the scene.
wait_page 6 15 || fail "the main menu's six rows are not on the screen"
select_row 6 0
menu_shot=$shot
check "the main menu's corner picture" '
i = img[0]
corner, left = stats(i, 800, 740, 1010, 766), stats(i, 20, 740, 230, 766)
print("corner", describe(corner), "| bottom left", describe(left))
assert corner["lum"] > left["lum"] + 15 or corner["std"] > left["std"] + 10 or corner["bright"] > left["bright"] + 0.1
' "$menu_shot"

# Options: the music volume one step (10) down with Left; Escape goes back.
select_row 6 3
key Return
wait_page 4 || fail "no Options page"
select_row 4 0
key Left
sleep 0.5
key Escape
wait_page 6 || fail "Escape did not go back to the main menu"

# New Game: level 0's intro page, its name in cyan, "Get Ready!" in red and
# Press Fire selected.
select_row 6 0
key Return
wait_for 20 log_has "Loading Level" || fail "New Game loaded no level"
log_has "Cannot load level" && fail "level 0 failed to load"
await_shot "level 0's intro page is not on the screen" intro.txt '
cyan = count(img[0], 150, 100, 874, 700, lambda r, g, b: r <= 80 and g >= 200 and b >= 200)
red = count(img[0], 150, 100, 874, 700, lambda r, g, b: r >= 200 and g <= 80 and b <= 80)
green = count(img[0], 150, 100, 874, 700, MENU_SELECTED)
print("intro page: name", cyan, "Get Ready", red, "Press Fire", green)
assert cyan >= 50 and red >= 50 and green >= 50
'
intro_shot=$shot

# Press Fire: play. The HUD shows the lives, score and level texts once
# the page has faded out.
key Return
await_shot "play with the HUD is not on the screen" play.txt 'assert check_play(img[0])'
before=$shot

# The arrow keys dig: the hero leaves the dug row of its start cell into
# earth, so the ground changes under and around it.
dig_and_check "$before"

# Escape shows the in-game main menu with Resume Game selected (the
# seventh row); Quit Game, then Yes ends the program.
key Escape
wait_page 7 || fail "Escape did not show the in-game main menu"
quit_by_menu 7

check "the saved config.cfg" '
import re
text = open("data/config.cfg", encoding="latin-1").read()
v = dict(re.findall(r"(\w+)=\"([^\"]*)\"", text))
print("saved: vidWidth", v.get("vidWidth"), "vidHeight", v.get("vidHeight"), "musVolume", v.get("musVolume"))
assert (v["vidWidth"], v["vidHeight"], v["vidFullScreen"], v["vidBkFormat"], v["vidDsFormat"]) == ("1024", "768", "0", "22", "75")
assert int(v["musVolume"]) < 40
open("first_volume.txt", "w").write(v["musVolume"])
'
first_volume=$(cat first_volume.txt)

# ---- Second start on the saved configuration.
cp data/config.cfg first_config.cfg
launch "$exe"
wait_for 60 log_has "First frame presented" || fail "the second start presented no frame"
wait_for 20 find_window || fail "no window titled Game at the second start"
log_has "Cannot open cfg" && fail "the saved config.cfg does not load"
log_has "is not supported" && fail "the second start refused the saved mode"
log_has "mode is forced" && fail "the second start forced the fallback mode"
wait_page 6 15 || fail "no main menu at the second start"
check "the second start's screen size" '
assert (img[0].width, img[0].height) == (img[1].width, img[1].height), "screenshots differ in size"
' "$shot" "$menu_shot"

# Password: "kelp" on the Password page starts a new game at level 5,
# whose intro page shows the level's name with that password (a cyan title
# far wider than level 0's "First dive"). Press Fire plays it; then quit
# from the in-game menu.
select_row 6 1
key Return
sleep 1.5
for k in k e l p; do key "$k"; done
key Return
wait_for 20 log_has "Loading Level" || fail "the password started no level"
log_has "Cannot load level" && fail "the password's level failed to load"
await_shot "the password level's intro page does not show its name with the password" password.txt '
xs = [x for y in range(200, 330, 2) for x in range(150, 874, 2)
      if (lambda r, g, b: r <= 80 and g >= 200 and b >= 200)(*img[0].pixel(x, y))]
width = max(xs) - min(xs) if len(xs) >= 50 else 0
print("password level intro: cyan title", len(xs), "pixels over", width, "px")
assert width >= 350
'
key Return
await_shot "the password level is not played" play2.txt 'assert check_play(img[0])'
key Escape
wait_page 7 || fail "Escape did not show the in-game main menu in the password's game"
quit_by_menu 7
grep -q "musVolume=\"$first_volume\"" data/config.cfg || fail "the second start did not keep musVolume $first_volume"
grep -q 'vidWidth="1024"' data/config.cfg && grep -q 'vidHeight="768"' data/config.cfg ||
  fail "the second start did not keep the mode"
finish
echo "endtoend_test: passed (music volume 40 -> $first_volume kept)"
