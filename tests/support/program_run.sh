# Sourced by the tests that run BrineDelver.exe under the test display.
# program_run_begin makes a fresh run folder (with a copy of the data the
# build made when asked), writes the configuration of the test display's
# 1024 x 768 mode, starts the keeper that holds Wine's desktop process up to
# the end, and leaves the shell in the run folder. Then: fail, finish,
# wait_for, log_has, key and find_window.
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
  for k in grave F12 Return slash q u i t; do xdotool keyup "$k" 2>/dev/null; done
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
