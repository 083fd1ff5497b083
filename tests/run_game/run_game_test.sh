#!/usr/bin/env bash
# The run folder that tools/run-game.sh prepares (BRINE_RUN_PREPARE_ONLY=1
# stops it before Wine): the build's data is copied on the first run and
# copied again when a later build made a file anew; the configuration is
# created once and never overwritten; a file the player changed after the
# build, and files of the run folder's own, stay. The first configuration is
# the shipped default, so a newcomer starts with its volumes.
#   run_game_test.sh RUN_GAME_SH
set -u
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/build run=$work/build/run
fail() { echo "run_game_test: $*" >&2; exit 1; }
prepare() { DISPLAY=:0 BRINE_BUILD_DIR=$build BRINE_RUN_PREPARE_ONLY=1 bash "$script" || fail "run-game.sh failed"; }
# Build outputs get a fixed old time, so "made anew" is a later time.
stamp() { touch -d '2020-01-01 00:00:00' "$@"; }

mkdir -p "$build/bin/data/levels"
echo exe >"$build/bin/BrineDelver.exe"
echo pack1 >"$build/bin/data/delver.dat"
echo level1 >"$build/bin/data/levels/level0.xml"
echo '<config built="1" />' >"$build/bin/data/config.cfg"
stamp "$build/bin/data/delver.dat" "$build/bin/data/levels/level0.xml"

prepare
[ "$(cat "$run/data/delver.dat")" = pack1 ] || fail "the first run did not copy the pack"
[ "$(cat "$run/data/levels/level0.xml")" = level1 ] || fail "the first run did not copy a file of a subfolder"
shipped=$(dirname "$script")/../data/config.default.cfg
cmp -s "$shipped" "$run/data/config.cfg" || fail "the first configuration is not the shipped default"
grep -q ' musVolume="40" ' "$run/data/config.cfg" || fail "the first configuration lacks the music volume 40"
grep -q ' sndVolume="60" ' "$run/data/config.cfg" || fail "the first configuration lacks the sound volume 60"

# The player's settings, a file of their own, and a level they edited.
echo '<config musVolume="30" />' >"$run/data/config.cfg"
echo mine >"$run/data/notes.txt"
echo edited >"$run/data/levels/level0.xml"
touch -d '2021-01-01 00:00:00' "$run/data/levels/level0.xml"

# A rebuild makes the pack anew; the level file is older than the edit.
echo pack2 >"$build/bin/data/delver.dat"
prepare
[ "$(cat "$run/data/delver.dat")" = pack2 ] || fail "a rebuilt pack did not reach the run folder"
[ "$(cat "$run/data/levels/level0.xml")" = edited ] || fail "a file changed after the build was overwritten"
[ "$(cat "$run/data/config.cfg")" = '<config musVolume="30" />' ] || fail "the configuration was overwritten"
[ "$(cat "$run/data/notes.txt")" = mine ] || fail "a file of the run folder's own was removed"

# Nothing changed: nothing is copied again (the copy keeps the build's time).
before=$(stat -c %Y "$run/data/delver.dat")
sleep 1
prepare
[ "$(stat -c %Y "$run/data/delver.dat")" = "$before" ] || fail "an unchanged pack was copied again"
echo "run_game_test: passed"
