#!/usr/bin/env bash
# Damaged data in loose data\ files, which the program reads before the
# pack: a HUD icon, the diamond's model and its pick-up sound that are not
# what their names say, a bubble sound whose Ogg Vorbis setup header holds
# a codebook too large for any decoder's tables, a level with an element
# the program does not know, and a level cut off in the middle.
# BrineDelver.exe writes one line for each broken file (and goes on
# without the bubble sound), plays the level with the unknown element
# (winning it with Right), ends the game on the cut level the way a level
# that cannot be loaded ends it, shows the main menu's Hiscore page and
# quits on "/quit" with "Log end" last. A second start on a settings.xml and a level
# nested 40,000 levels deep reports both and quits the same way, and so does
# a third on a settings.xml and a level whose root carries 200,000
# attributes.
#   damaged_data_program_test.sh BRINEDELVER_EXE KEEPER_EXE PRESS_DIALOG_EXE
set -u
exe=$1 keeper=$2 press=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
support=$here/../support
. "$support/program_run.sh"
program_run_begin damaged_data_program_test "$BRINE_BUILD_DIR/tests/game_app/damaged_data_run" "$keeper" with-data

mkdir -p data/2d data/models data/sounds data/levels
# Not a bitmap, not a model, not a wave file.
printf 'BM this is not a picture\n' >data/2d/speedup.bmp
head -c 40 /dev/urandom >data/models/diamond.sam
printf 'RIFF\x10\x00\x00\x00WAVEfmt \xff\xff\xff\xff' >data/sounds/diamondEaten.wav
# The codebook's table would hold 2^31 - 8 values (tests/vorbisfiles makes
# it of an oggenc file).
ogg=$(mktemp -d)
sox -V1 -r 22050 -c 1 -n -b 16 -e signed "$ogg/b.wav" synth 0.3 sine 500 && oggenc -Q -o "$ogg/b.ogg" "$ogg/b.wav" &&
  python3 "$here/../vorbisfiles/make_vorbis.py" "$ogg/b.ogg" "$ogg/b_" &&
  cp "$ogg/b_codebook_wrap.ogg" data/sounds/bubbles4.ogg || fail "cannot make the damaged Ogg Vorbis file"
rm -rf "$ogg"
write_reach_level data/levels/damaged0.xml
sed -i 's|<sizes |<whirlpool strength="3" spin="left" />\n\t<sizes |' data/levels/damaged0.xml
grep -q whirlpool data/levels/damaged0.xml || fail "the unknown element was not written"
# The first half of a real level: its XML ends in the middle of an element.
level=$here/../../data/levels/level1.xml
head -c $(($(wc -c <"$level") / 2)) "$level" >data/levels/damaged1.xml

launch "$exe" -console -map 'data\levels\damaged'
wait_for 180 log_has "First frame presented" || fail "no frame presented"
wait_for 30 find_window || fail "no window titled Game"
wait_for 30 log_has "Loading Level" || fail "the level with the unknown element did not start"
play_to_level_end Right
wait_for 180 log_has 'Cannot load level: data\\levels\\damaged1.xml' || fail "the cut level did not end the game"
# The game ended with points: the Hiscore page waits for a name.
menu_wait 9 none 60 || fail "no Hiscore page after the cut level (last seen: $rows rows, row $sel)"
kill -0 "$game" 2>/dev/null || fail "the program ended on its own"
open_console
quit_by_console 1

# Each damaged file is reported once where it failed: the picture by the
# decoder and the texture manager, the model by its loader and the entity
# registry, the cut level by the parser and the level flow (one line each),
# the sounds once; none again later.
status=0
for check in 'speedup\.bmp 2' 'diamond\.sam 2' 'diamondEaten\.wav 1' 'Cannot load bubbles4\.ogg 1' \
  'Level::Load.*damaged1\.xml 1' 'Cannot load level: .*damaged1\.xml 1'; do
  name=${check% *} want=${check##* }
  n=$(grep -c "$name" log.txt)
  echo "log lines naming $name: $n (want $want)"
  [ "$n" = "$want" ] || status=1
done
[ $status = 0 ] || fail "a damaged file was not reported as often as expected"
grep -q 'damaged0\.xml' log.txt && fail "the level with the unknown element was reported"

# Starts the program on a settings.xml and a level (data\levels\<name>0.xml)
# that the generator writes, given the root's name; the settings keep their
# defaults with a line naming the parser's error, the level ends the game as
# a damaged level does, and the program goes on to quit as usual.
damaged_start() {  # generator name error-text
  "$1" settings >data/settings.xml
  "$1" level >"data/levels/${2}0.xml"
  launch "$exe" -console -map "data\\levels\\$2"
  wait_for 180 log_has "Cannot load level: data\\\\levels\\\\${2}0.xml" || fail "the $2 level did not end the game"
  grep -qF "Cannot read data\\settings.xml ($3): the default settings stay" log.txt ||
    fail "no line for the $2 settings.xml"
  wait_for 60 find_window || fail "no window titled Game"
  open_console
  quit_by_console 1
}
# Files nested deeper than any the game reads, enough to run the parser
# past the stack.
nested() { local i; for ((i = 0; i < 40000; i++)); do printf '<%s>' "$1"; done; }
damaged_start nested nested 'Error document nested too deeply.'
# Elements with enough attributes to hold the parser for many minutes (it
# compares each one with all before it): reported at once in the same way.
wide() { printf '<%s' "$1"; seq 0 199999 | sed 's/.*/ a&=""/'; printf '/>'; }
damaged_start wide wide 'Error element has too many attributes.'
finish
echo "damaged_data_program_test: passed"
