#!/usr/bin/env bash
# The configuration the game saved loads on its next start: a first start
# lowers the music volume and quits from the main menu; the second start
# keeps the mode (no refusal, no forced fallback, the same screen size) and
# the volume. There the password "kelp" on the Password page starts a new
# game at level 5, whose intro page shows the level's name with that
# password (a cyan title far wider than level 0's "First dive"); Press Fire
# plays it, and the game is quit from the in-game menu.
#   endtoend_password_test.sh BRINEDELVER_EXE KEEPER_EXE PRESS_DIALOG_EXE
set -u
exe=$1 keeper=$2 press=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../support/program_run.sh"
. "$here/game_steps.sh"
program_run_begin endtoend_password_test "$BRINE_BUILD_DIR/tests/game_app/endtoend_password_run" "$keeper" with-data
default_config

# ---- First start: the volume one step down, saved at exit.
start_to_menu
first_menu=$shot
lower_music_volume
quit_by_menu 6 1
check_saved_config

# ---- Second start on the saved configuration.
cp data/config.cfg first_config.cfg
start_to_menu
log_has "Cannot open cfg" && fail "the saved config.cfg does not load"
log_has "mode is forced" && fail "the second start forced the fallback mode"
check_pictures "the second start's screen size" '
assert (img[0].width, img[0].height) == (img[1].width, img[1].height), "screenshots differ in size"
' "$shot" "$first_menu"

select_row 6 1
# Return on Password, pressed again while the main menu stays with Password
# selected; the Password page counts as soon as it shows a row (its
# selected entry is a line of dashes, too thin to read as a row).
password_page() {
  menu_state
  [ "$rows" != 6 ] && [ "$rows" -gt 0 ] && return 0
  menu_is 6 1 && return 1
  return 2
}
press_until Return 120 15 password_page || fail "no Password page (last seen: $rows rows, row $sel)"
# The password is typed a character at a time, each checked on the screen
# (the selected field, green, shows '-' for each of its 8 places not
# typed); Return is pressed again while the field still shows it.
password_length() {
  screenshot || fail "F12 wrote no screenshot (password field)"
  python3 "$support/image_stats.py" "$shot" entry-length 150 100 874 700 8 green
}
password_used() {
  log_has "Loading Level" && return 0
  [ "$(password_length)" = 4 ] && return 1
  return 2
}
type_checked kelp password_length || fail "the password field does not show the typed password"
press_until Return 120 15 password_used || fail "the password started no level"
log_has "Cannot load level" && fail "the password's level failed to load"
await_screen "the password level's intro page does not show its name with the password" 90 password.txt '
xs = [x for y in range(200, 330, 2) for x in range(150, 874, 2)
      if (lambda r, g, b: r <= 80 and g >= 200 and b >= 200)(*img[0].pixel(x, y))]
width = max(xs) - min(xs) if len(xs) >= 50 else 0
print("password level intro: cyan title", len(xs), "pixels over", width, "px")
assert width >= 350
'
press_fire "the password level is not played"
quit_from_game 1
grep -q "musVolume=\"$saved_volume\"" data/config.cfg || fail "the second start did not keep musVolume $saved_volume"
grep -q 'vidWidth="1024"' data/config.cfg && grep -q 'vidHeight="768"' data/config.cfg ||
  fail "the second start did not keep the mode"
finish
echo "endtoend_password_test: passed (music volume $saved_volume kept)"
