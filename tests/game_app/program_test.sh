#!/usr/bin/env bash
# BrineDelver.exe runs the Game under the test display: started with
# "-console -map data\levels\level" it skips the splash screens, builds the
# main menu, then plays level 0 of that series; it draws frames and quits
# on the typed command "/quit" with "Log end" last.
#   program_test.sh BRINEDELVER_EXE KEEPER_EXE PRESS_DIALOG_EXE
set -u
exe=$1 keeper=$2 press=$3
. "$(dirname "${BASH_SOURCE[0]}")/../support/program_run.sh"
program_run_begin game_program_test "$BRINE_BUILD_DIR/tests/game_app/program_run" "$keeper" with-data

rm -f log.txt
"$BRINE_WINE" "$exe" -console -map 'data\levels\level' >game.out 2>&1 </dev/null &
game=$!
pids+=($game)
"$BRINE_WINE" "$press" "Brine Delver 3D [Quellmark-Games]" 1 60000 >press.out 2>&1 </dev/null ||
  fail "no start dialog"
wait_for 60 log_has "First frame presented" || fail "no frame presented"
wait_for 20 find_window || fail "no window titled Game"
# The menu level was loaded first (start-up), then level 0 of "-map".
wait_for 20 log_has "Loading Level" || fail "level 0 did not start"
log_has "Cannot load level" && fail "a level failed to load"
# Frames go on while the level plays.
sleep 1
kill -0 "$game" 2>/dev/null || fail "the program ended while playing"

key grave
sleep 0.3
for attempt in 1 2 3; do
  for k in slash q u i t Return; do key "$k"; done
  for _ in $(seq 1 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game" 2>/dev/null || break
done
kill -0 "$game" 2>/dev/null && fail "the program did not quit on /quit"
[ "$(tail -n 1 log.txt | tr -d "\r" | cut -c10-)" = "Log end" ] || fail "the log does not end with Log end"
finish
echo "game_program_test: passed"
