# Sourced by the tests that play BrineDelver.exe through its screens (after
# tests/support/program_run.sh): the default configuration, the splash
# capture, the menu's pages read from screenshots, and the steps a player
# takes (the music volume, New Game, Press Fire, the password, Quit Game).
# Each step waits on what the screen shows, never for a fixed time.

# The configuration a fresh build writes, in the one mode the plain test
# display lists.
default_config() {
  sed -e 's/vidWidth="[0-9]*"/vidWidth="1024"/' -e 's/vidHeight="[0-9]*"/vidHeight="768"/' \
    -e 's/vidBkFormat="[0-9]*"/vidBkFormat="22"/' -e 's/vidDsFormat="[0-9]*"/vidDsFormat="75"/' \
    "$support/../../data/config.default.cfg" >data/config.cfg
  grep -q 'musVolume="40"' data/config.cfg || fail "the default configuration's music volume is not 40"
}

# The splash screens: a black screen with the title picture across the
# middle, caught by X captures (screenshots work only in the main loop)
# before the first frame of the main loop.
SPLASH_SHOWN='
i = img[0]
assert (i.width, i.height) == (1024, 768), (i.width, i.height)
# Black around the title picture in the middle (the first splash is
# 512 x 32, the second 128 x 16: both cover the middle centre) and the
# corner picture at the bottom right.
top, middle = stats(i, 0, 40, 1024, 330), stats(i, 440, 360, 584, 410)
bottom, corner = stats(i, 0, 450, 700, 730), stats(i, 800, 748, 1010, 766)
print("splash: top", describe(top), "| middle", describe(middle), "| bottom", describe(bottom), "| corner", describe(corner))
assert top["dark"] > 0.98 and bottom["dark"] > 0.98
assert middle["dark"] < 0.9 and middle["std"] > 10
assert corner["dark"] < 0.5
'
await_splash() {
  local deadline=$((SECONDS + 90))
  while [ $SECONDS -lt $deadline ]; do
    log_has "First frame presented" && break
    if xwd -root -silent -out splash.xwd 2>/dev/null && run_picture_code "$SPLASH_SHOWN" splash.xwd >splash.txt 2>&1; then
      cat splash.txt
      return 0
    fi
    sleep 0.2
  done
  fail "no X capture showed the splash screen: $(cat splash.txt 2>/dev/null)"
}

# Moves the menu selection to row TARGET of a page of ROWS rows, pressing Up
# or Down and checking a screenshot after each press (a press that a stall
# repeated or lost is corrected by the next one). It gives up when the
# selection has not moved for 120 s: on a busy machine one screenshot can
# take half a minute, and a stall can swallow the presses of as long.
select_row() {  # rows target
  local want_rows=$1 target=$2 deadline=$((SECONDS + 120)) seen=
  while :; do
    menu_state
    if [ "$rows" = "$want_rows" ] && [ "$sel" = "$target" ]; then return 0; fi
    [ "$rows $sel" != "$seen" ] && { seen="$rows $sel"; deadline=$((SECONDS + 120)); }
    [ $SECONDS -lt $deadline ] || break
    if [ "$rows" = "$want_rows" ] && [ "$sel" -ge 0 ]; then
      if [ "$sel" -lt "$target" ]; then key Down; else key Up; fi
    fi
    # The selection's colour changes over menuSelectTimeout (800 ms); a
    # screenshot in between shows no selection and is taken again.
    sleep 0.3
  done
  fail "cannot select row $target of $want_rows (last seen: $rows rows, row $sel)"
}

# Waits up to SECONDS (30) until the menu shows a page of ROWS rows with a
# selection (after an Enter or Escape); "not ROWS" waits for any other page.
wait_page() {  # [not] rows [seconds]
  local other=0
  [ "$1" = not ] && { other=1; shift; }
  local deadline=$((SECONDS + ${2:-30}))
  while :; do
    menu_state
    # A page of the given rows counts with a row selected; any other page
    # counts as soon as it shows a row (the Password page's selected entry
    # is a line of dashes, too thin to read as a row).
    [ $other = 0 ] && [ "$sel" -ge 0 ] && [ "$rows" = "$1" ] && return 0
    [ $other = 1 ] && [ "$rows" != "$1" ] && [ "$rows" -gt 0 ] && return 0
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.3
  done
}

# The first start on a fresh run folder: Start Game, then the main menu's
# six rows (New Game, Password, Hiscore, Options, Help, Quit Game) with the
# first one selected. With "splash", the splash screens are caught first.
start_to_menu() {  # [splash]
  launch "$exe"
  [ "${1:-}" = splash ] && await_splash
  wait_for 90 log_has "First frame presented" || fail "no frame presented"
  wait_for 30 find_window || fail "no window titled Game"
  log_has "is not supported" && fail "the launcher refused the configured mode"
  wait_page 6 60 || fail "the main menu's six rows are not on the screen"
  select_row 6 0
}

# The place of the volume's '+' on the Options page's music row (its
# first, "Music" and '-' with a '+' at the volume's tens) on a fresh
# screenshot, in $place (empty where the row cannot be read: the page
# fades, the selection's colour or the row's text changes); also written
# to music.txt.
music_place() {
  screenshot || fail "F12 wrote no screenshot (Options)"
  place=$(python3 "$support/image_stats.py" "$shot" volume-place 150 309 874 359)
  echo "the music row shows place ${place:-none}" >music.txt
}
# press_until's state: the volume below 40 (0), at 40 (1), or cannot tell (2).
music_lowered() {
  music_place
  case $place in
    4) return 1 ;;
    [0-3]) return 0 ;;
    *) return 2 ;;
  esac
}
# The row shows a volume, of 40 or below.
music_read() { music_lowered; [ $? -lt 2 ]; }

# Options: the music volume down with Left (one press, one step of 10),
# pressed again while the page still shows 40 15 s after the last press; a
# late answer and a second press lower it twice, which the saved volume
# then shows. Escape goes back to the main menu. A Return or Escape lost to
# a stall is pressed again until the page it leads to shows (120 s at most
# each); a late one shows its page first.
lower_music_volume() {
  local deadline=$((SECONDS + 120)) place
  until wait_page 4 1; do
    [ $SECONDS -lt $deadline ] || fail "no Options page"
    select_row 6 3
    key Return
    wait_page 4 && break
  done
  select_row 4 0
  wait_for 60 music_read || fail "the Options page does not show the music row: $(cat music.txt)"
  [ "$place" = 4 ] || fail "the music volume was below 40 before Left: $(cat music.txt)"
  press_until Left 120 15 music_lowered || fail "Left did not lower the music volume: $(cat music.txt)"
  cat music.txt
  deadline=$((SECONDS + 120))
  while [ $SECONDS -lt $deadline ]; do
    key Escape
    wait_page 6 && return 0
  done
  fail "Escape did not go back to the main menu"
}

quitting() { gone "$game" || log_has "Di thread leaving by command"; }

# Quit Game is the sixth row of the main page (6 rows, or 7 with Resume
# Game while a game runs); its page asks "Abandon Game?" with Yes, No. A
# Return lost to a stall leaves the main page up, one that reached the
# wrong row resumes the game: either is tried again until the page shows
# (120 s at most), and Return on Yes until the program has ended. Yes must
# end the program with exit status STATUS (1 after a quit) and "Log end"
# last.
quit_by_menu() {  # rows-of-the-main-page status
  local want=${2:?quit_by_menu: the expected exit status} deadline=$((SECONDS + 120))
  until wait_page 2 1; do
    [ $SECONDS -lt $deadline ] || fail "no quit confirmation page"
    select_row "$1" 5
    key Return
    wait_page 2 && break
    [ "$rows" = 0 ] && { key Escape; wait_page "$1" || true; }
  done
  select_row 2 0
  # The quit stops the input thread first, which logs its leaving; until
  # then the page is up and Yes still selected.
  deadline=$((SECONDS + 120))
  until log_has "Di thread leaving by command"; do
    gone "$game" && break
    [ $SECONDS -lt $deadline ] || fail "Yes on the quit page did not end the program"
    key Return
    wait_for 20 quitting && break
  done
  wait_for 90 gone "$game" || fail "the program did not end after Yes on the quit page"
  exit_status_is "$want"
  log_ends
}

# The saved mode and a music volume below the default 40, which goes to
# $saved_volume.
check_saved_config() {
  check_pictures "the saved config.cfg" '
import re
text = open("data/config.cfg", encoding="latin-1").read()
v = dict(re.findall(r"(\w+)=\"([^\"]*)\"", text))
print("saved: vidWidth", v.get("vidWidth"), "vidHeight", v.get("vidHeight"), "musVolume", v.get("musVolume"))
assert (v["vidWidth"], v["vidHeight"], v["vidFullScreen"], v["vidBkFormat"], v["vidDsFormat"]) == ("1024", "768", "0", "22", "75")
assert int(v["musVolume"]) < 40
open("saved_volume.txt", "w").write(v["musVolume"])
'
  saved_volume=$(cat saved_volume.txt)
}

# A level's intro page (after "Loading Level"): level 0's shows its name in
# cyan, "Get Ready!" in red and Press Fire selected.
LEVEL0_INTRO='
cyan = count(img[0], 150, 100, 874, 700, lambda r, g, b: r <= 80 and g >= 200 and b >= 200)
red = count(img[0], 150, 100, 874, 700, lambda r, g, b: r >= 200 and g <= 80 and b <= 80)
green = count(img[0], 150, 100, 874, 700, MENU_SELECTED)
print("intro page: name", cyan, "Get Ready", red, "Press Fire", green)
assert cyan >= 50 and red >= 50 and green >= 50
'

# Press Fire: play, with the HUD (lives, score, level) once the page faded
# out, the ground and the hero's model (120 s at most).
press_fire() {  # what
  local deadline=$((SECONDS + 120)) pressed=$SECONDS
  key Return
  while :; do
    screenshot || fail "F12 wrote no screenshot ($1)"
    run_picture_code 'assert check_play(img[0])' "$shot" >play.txt 2>&1 && { cat play.txt; return 0; }
    [ $SECONDS -lt $deadline ] || break
    # A Return lost to a stall leaves the intro page up, Press Fire still
    # selected: pressed again once the page has stayed 15 s.
    if [ $((SECONDS - pressed)) -ge 15 ]; then
      menu_in_shot
      [ "$rows" -gt 0 ] && [ "$sel" -ge 0 ] && { key Return; pressed=$SECONDS; }
    fi
    sleep 0.3
  done
  cat play.txt
  fail "$1"
}

# Escape shows the in-game main menu with Resume Game (the seventh row),
# pressed again while play goes on without it (120 s at most); Quit Game,
# then Yes ends the program with exit status STATUS.
quit_from_game() {  # status
  local deadline=$((SECONDS + 120))
  key Escape
  until wait_page 7; do
    [ $SECONDS -lt $deadline ] || fail "Escape did not show the in-game main menu"
    key Escape
  done
  quit_by_menu 7 "${1:?quit_from_game: the expected exit status}"
}
