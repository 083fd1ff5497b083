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
deadline=$((SECONDS + 120))
key Return
until wait_page not 6; do
  [ $SECONDS -lt $deadline ] || fail "no Password page"
  select_row 6 1
  key Return
done
# A key lost to a stall (or repeated by one) spoils the typed password,
# which then starts nothing and stays in the field: it is cleared and typed
# again until a level loads (180 s at most).
deadline=$((SECONDS + 180))
until log_has "Loading Level"; do
  [ $SECONDS -lt $deadline ] || fail "the password started no level"
  for _ in 1 2 3 4 5 6 7 8 9 10; do key BackSpace; done
  for k in k e l p; do key "$k"; done
  key Return
  wait_for 20 log_has "Loading Level" && break
done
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
