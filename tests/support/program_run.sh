# Sourced by the tests that run BrineDelver.exe under the test display.
# program_run_begin makes a fresh run folder (with a copy of the data the
# build made when asked), writes the configuration of the test display's
# 1024 x 768 mode, starts the keeper that holds Wine's desktop process up to
# the end, and leaves the shell in the run folder. Then: fail, finish,
# wait_for, log_has, key, hold, find_window, launch, screenshot,
# open_console, quit_by_console, log_ends and dig_and_check.
#   program_run_begin TEST_NAME RUN_FOLDER KEEPER_EXE [with-data]

program_run_begin() {
  test_name=$1 run=$2
  local keeper=$3
  : "${BRINE_WINE:?}" "${BRINE_BUILD_DIR:?}"
  eval "$("$(dirname "$BRINE_WINE")/wine-env.sh" vars "$BRINE_BUILD_DIR")"
  rm -rf "$run"
  mkdir -p "$run/data"
  cd "$run" || exit 1
  if [ "${4:-}" = with-data ]; then
    (cd "$BRINE_BUILD_DIR/bin/data" && find . -type f ! -name config.cfg) | while read -r f; do
      mkdir -p "data/$(dirname "$f")"
      cp "$BRINE_BUILD_DIR/bin/data/$f" "data/$f"
    done
  fi
  # The plain test display lists only its own 1024 x 768 modes, so the
  # launcher's mode check needs that mode (X8R8G8B8 with D24S8).
  printf '<config vidWidth="1024" vidHeight="768" vidBkFormat="22" vidDsFormat="75" vidFullScreen="0" />\n' > data/config.cfg
  pids=()
  "$BRINE_WINE" "$keeper" 'Z:'"${run//\//\\}"'\keeper.stop' >keeper.out 2>&1 </dev/null &
  pids+=($!)
}

fail() { echo "$test_name: $*" >&2; echo "--- log.txt" >&2; cat log.txt >&2 2>/dev/null; finish; exit 1; }

finish() {
  # Keys that a closing window may have left down are released untargeted.
  for k in grave F12 Return Escape Up Down Left Right space slash q u i t; do xdotool keyup "$k" 2>/dev/null; done
  touch "$run/keeper.stop"
  for p in "${pids[@]}"; do
    for _ in $(seq 1 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill "$p" 2>/dev/null
  done
}

wait_for() {  # seconds, command...
  local limit=$1; shift
  for _ in $(seq 1 $((limit * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}

log_has() { grep -q "$1" log.txt 2>/dev/null; }

# One xdotool process per key holds it ~60 ms (DirectInput's state reads can
# miss a shorter press); separate processes would hold it long enough on a
# busy machine for the input module's 200 ms auto-repeat to fire.
key() {
  xdotool keydown --window "$wid" "$1" sleep 0.06 keyup --window "$wid" "$1" sleep 0.05
}

find_window() { wid=$(xdotool search --name '^Game$' 2>/dev/null | head -n 1); [ -n "$wid" ]; }

# F12, then the new screenshot's name in $shot once the program logged it
# (F12 works only in the main loop; a missed press is pressed again).
screenshot() {
  local before
  before=$(grep -c "Screen shot" log.txt 2>/dev/null)
  for _ in 1 2 3; do
    key F12
    if wait_for 5 test "$(grep -c "Screen shot" log.txt 2>/dev/null)" -gt "$before"; then
      shot=$(ls -t screen*.tga | head -n 1)
      return 0
    fi
  done
  return 1
}

# Holds a key for a while (play keys act while they are held).
hold() {  # key seconds
  xdotool keydown --window "$wid" "$1" sleep "$2" keyup --window "$wid" "$1" sleep 0.05
}

open_console() {
  key grave
  sleep 0.3
}

# The console command "quit" typed in the open console; a key repeated by a
# stall spoils the line, and Return clears it for the next try. The log
# must end with "Log end".
quit_by_console() {
  for _ in 1 2 3; do
    for k in slash q u i t Return; do key "$k"; done
    for _ in $(seq 1 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$game" 2>/dev/null || break
  done
  kill -0 "$game" 2>/dev/null && fail "the program did not quit on /quit"
  log_ends
}

log_ends() {
  [ "$(tail -n 1 log.txt | tr -d "\r" | cut -c10-)" = "Log end" ] || fail "the log does not end with Log end"
}

# Starts the program (arguments after the exe) with a fresh log.txt and
# presses Start Game in the launcher's start dialog by message.
launch() {  # exe args...
  rm -f log.txt
  "$BRINE_WINE" "$@" >game.out 2>&1 </dev/null &
  game=$!
  pids+=($game)
  "$BRINE_WINE" "$press" "Brine Delver 3D [Quellmark-Games]" 1 60000 >press.out 2>&1 </dev/null ||
    fail "no start dialog"
}

# Holds Up (the hero digs from its start cell into earth) and checks that
# the screen changed against the screenshot BEFORE. A model that blinks
# (after a lost life) may be off in one frame: a further screenshot is
# taken then. Needs $support (tests/support) for image_stats.py.
dig_and_check() {  # before
  local before=$1 moved=0
  hold Up 1.2
  sleep 0.5
  for _ in 1 2 3; do
    screenshot || fail "F12 wrote no screenshot after moving"
    python3 "$support/image_stats.py" "$before" moved "$shot" && { moved=1; break; }
    sleep 0.3
  done
  [ $moved = 1 ] || fail "holding Up changed nothing on the screen"
}
