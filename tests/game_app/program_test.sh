#!/usr/bin/env bash
# BrineDelver.exe runs the Game under the test display: started with
# "-console -map data\levels\level" it skips the splash screens, builds the
# main menu, then plays level 0 of that series; it draws frames and quits
# on the typed command "/quit" with "Log end" last.
#   program_test.sh BRINEDELVER_EXE KEEPER_EXE PRESS_DIALOG_EXE
set -u
exe=$1 keeper=$2 press=$3
: "${BRINE_WINE:?}" "${BRINE_BUILD_DIR:?}"
eval "$("$(dirname "$BRINE_WINE")/wine-env.sh" vars "$BRINE_BUILD_DIR")"
run=$BRINE_BUILD_DIR/tests/game_app/program_run
rm -rf "$run"
mkdir -p "$run/data"
cd "$run" || exit 1
# The data the build made, beside the configuration of the test display's
# 1024 x 768 mode (X8R8G8B8 with D24S8).
(cd "$BRINE_BUILD_DIR/bin/data" && find . -type f ! -name config.cfg) | while read -r f; do
  mkdir -p "data/$(dirname "$f")"
  cp "$BRINE_BUILD_DIR/bin/data/$f" "data/$f"
done
printf '<config vidWidth="1024" vidHeight="768" vidBkFormat="22" vidDsFormat="75" vidFullScreen="0" />\n' > data/config.cfg

fail() { echo "game_program_test: $*" >&2; echo "--- log.txt" >&2; cat log.txt >&2 2>/dev/null; finish; exit 1; }
pids=()
finish() {
  for k in grave Return slash q u i t; do xdotool keyup "$k" 2>/dev/null; done
  touch "$run/keeper.stop"
  for p in "${pids[@]}"; do
    for _ in $(seq 1 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill "$p" 2>/dev/null
  done
}
"$BRINE_WINE" "$keeper" 'Z:'"${run//\//\\}"'\keeper.stop' >keeper.out 2>&1 </dev/null &
pids+=($!)

wait_for() {  # seconds, command...
  local limit=$1; shift
  for _ in $(seq 1 $((limit * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}
log_has() { grep -q "$1" log.txt 2>/dev/null; }
key() {
  xdotool keydown --window "$wid" "$1" sleep 0.06 keyup --window "$wid" "$1" sleep 0.05
}
find_window() { wid=$(xdotool search --name '^Game$' 2>/dev/null | head -n 1); [ -n "$wid" ]; }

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
