#!/usr/bin/env bash
# The player's settings carried from one start of BrineDelver.exe to the
# next. The first start wins a short level with the Up arrow, which
# ends the game (the series has no second level) with a hiscore: the name
# typed holds a double quote, a single quote, '<', '&' and '>'; the
# Controls page then moves "go up" to the L key; "/quit" ends it. The
# configuration file already held a row whose name has a byte above 127
# (the name entry takes 32..122 only). The second start wins the same level
# with L; before that, its Hiscore page (from the in-game menu) shows both
# rows as the first start's did. config.cfg keeps both names and the key
# byte for byte.
#   settings_program_test.sh BRINEDELVER_EXE KEEPER_EXE PRESS_DIALOG_EXE
set -u
exe=$1 keeper=$2 press=$3
support=$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)
. "$support/program_run.sh"
program_run_begin settings_program_test "$BRINE_BUILD_DIR/tests/game_app/settings_program_run" "$keeper" with-data
extra_keys=l

typed='A"B'"'"'C<D&E>F'
seeded=$'Zo\xeb Kai'
printf '<config vidWidth="1024" vidHeight="768" vidBkFormat="22" vidDsFormat="75" vidFullScreen="0" hi0="%s|5000" />\n' \
  "$seeded" >data/config.cfg
mkdir -p data/levels
# One column: the hero in the middle, a diamond two cells up and one two
# cells down; taking either wins (one may be left).
cat >data/levels/reach0.xml <<'XML'
<?xml version="1.0" encoding="windows-1251" standalone="yes" ?>
<level>
	<name val="Climb" />
	<difficulty val="0" />
	<rules goalDiamonds="1" />
	<sizes x="3" y="5" />
	<ground r0="x*x" r1="x*x" r2="x*x" r3="x*x" r4="x*x" />
	<items r0=".d." r1="..." r2=".1." r3="..." r4=".d." />
</level>
XML
# Rows 0 and 1 of the Hiscore page: name, '-' up to 20 characters, score.
row0_box=(150 208 874 258) row1_box=(150 258 874 306)

start_level() {
  launch "$exe" -console -map 'data\levels\reach'
  wait_for 180 log_has "First frame presented" || fail "no frame presented"
  wait_for 30 find_window || fail "no window titled Game"
  wait_for 30 log_has "Loading Level" || fail "the level did not start"
}

# ---- First start: the hiscore, then the key.
start_level
play_to_level_end Up
wait_for 180 log_has 'Cannot load level: data\\levels\\reach1.xml' || fail "the won level did not end the game"
# The Hiscore page waits for the name in the red row 1 (the seeded 5000
# stays above): eight grey rows are seen (Back lies below the rows looked
# at). The name is typed a character at a time, each checked on the
# screen (the row's dashes count the characters not typed); Return ends
# the entry, pressed again while the red row stays.
menu_wait 9 none 60 || fail "no name entry on the Hiscore page (last seen: $rows rows, row $sel)"
type_checked "$typed" name_entry_length "${row1_box[@]}" || fail "the name entry does not show the typed name"
name_entered() {
  python3 "$support/config_value.py" data/config.cfg hi1 --prefix "$typed|" && return 0
  [ -n "$(name_entry_length "${row1_box[@]}")" ] && return 1
  return 2
}
press_until Return 120 15 name_entered ||
  fail "config.cfg did not get the typed name: hi1 $(python3 "$support/config_value.py" data/config.cfg hi1)"
typed_row=$(python3 "$support/config_value.py" data/config.cfg hi1 --raw)
menu_wait 10 1 60 || fail "the entered row is not selected (last seen: $rows rows, row $sel)"

# The Hiscore page from the main menu (Back selected): every row grey.
menu_back 10 6 any 1
menu_select 6 2
menu_enter 6 10 none
cp "$shot" hiscores_first.tga

# Options, Controls, "go up" (selected first), then L.
menu_back 10 6 any none
menu_select 6 3
menu_enter 6 4 any
menu_select 4 2
menu_enter 4 6 0
# Return on the row makes it wait for a key, in red; L ends the wait and
# saves the key. Either is pressed again while its page stays as it was.
capture_red() {
  python3 -c "
import sys
sys.path.insert(0, sys.argv[1])
from image_stats import *
sys.exit(0 if count(load(sys.argv[2]), 250, 200, 774, 560, MENU_RED, 2) >= 100 else 1)" "$support" "$shot"
}
capture_shown() {
  menu_state
  capture_red && return 0
  menu_is 6 0 && return 1
  return 2
}
key_saved() {
  python3 "$support/config_value.py" data/config.cfg keyUp 38 && return 0
  screenshot || fail "F12 wrote no screenshot"
  capture_red && return 1
  return 2
}
press_until Return 120 15 capture_shown || fail "the go up row does not wait for a key"
press_until l 120 15 key_saved ||
  fail "config.cfg did not get the new key: keyUp $(python3 "$support/config_value.py" data/config.cfg keyUp)"
open_console
quit_by_console 1
echo "first start saved: $(python3 "$support/config_value.py" data/config.cfg 'hi*') keyUp $(python3 "$support/config_value.py" data/config.cfg keyUp)"
python3 "$support/config_value.py" data/config.cfg hi0 "$seeded|5000" || fail "the seeded row changed at the first save"
python3 "$support/config_value.py" data/config.cfg hi1 "$typed_row" || fail "the typed row changed at exit"

# ---- Second start: in play, Escape shows the in-game menu, whose Hiscore
# page shows the first start's rows; Escape twice resumes, and L wins.
start_level
leave_intro
# For press_until: the in-game menu (0), play (1) or neither (2); and the
# other way round.
in_game_menu() {
  menu_state
  menu_is 7 any && return 0
  python3 "$support/image_stats.py" "$shot" hud >/dev/null 2>&1 && return 1
  return 2
}
in_play() {
  in_game_menu
  case $? in 0) return 1 ;; 1) return 0 ;; *) return 2 ;; esac
}
press_until Escape 120 15 in_game_menu || fail "Escape in play did not show the in-game menu"
menu_select 7 2
menu_enter 7 10 none
deadline=$((SECONDS + 60)) same=0
while [ $SECONDS -lt $deadline ]; do
  python3 "$support/image_stats.py" "$shot" same-text hiscores_first.tga "${row0_box[@]}" >rows.txt 2>&1 &&
    python3 "$support/image_stats.py" "$shot" same-text hiscores_first.tga "${row1_box[@]}" >>rows.txt 2>&1 &&
    { same=1; break; }
  screenshot || fail "F12 wrote no screenshot"
done
cat rows.txt
[ $same = 1 ] || fail "the Hiscore page does not show the first start's rows"
menu_back 10 7 any none
press_until Escape 120 15 in_play || fail "Escape on the in-game menu did not resume play"
play_to_level_end l
wait_for 180 log_has 'Cannot load level: data\\levels\\reach1.xml' || fail "L did not win the level"
open_console
quit_by_console 1
echo "second start saved: $(python3 "$support/config_value.py" data/config.cfg 'hi*') keyUp $(python3 "$support/config_value.py" data/config.cfg keyUp)"
python3 "$support/config_value.py" data/config.cfg 'hi*' "$seeded|5000" || fail "the seeded row changed at the second start"
python3 "$support/config_value.py" data/config.cfg 'hi*' "$typed_row" || fail "the typed row changed at the second start"
python3 "$support/config_value.py" data/config.cfg keyUp 38 || fail "the second start lost the key"
finish
echo "settings_program_test: passed"
