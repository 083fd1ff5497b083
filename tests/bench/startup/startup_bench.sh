#!/usr/bin/env bash
# The Game's start-up against its floor, in one run. BrineDelver.exe starts
# twice with "-timing" on the run data the build made (the first start of a
# session also waits for Wine's own services; the second is the figure),
# and each start-up phase comes from its "Start-up:" log lines. The engine's
# time runs from Start pressed in the start dialog to the first presented
# frame of the main menu, without the splash screens' fixed 2 x 4 s. The
# floor program then does the same platform work with the fewest calls: the
# device, the same textures from the same pack, the same buffers, and the
# menu's first frame with the same states and draws, as the headless run
# of the same start-up on the recording fake device lists them.
#   startup_bench.sh BRINEDELVER_EXE KEEPER_EXE PRESS_DIALOG_EXE MANIFEST_EXE FLOOR_EXE
set -u
exe=$1 keeper=$2 press=$3 manifest=$4 floor=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../support/program_run.sh"
program_run_begin bench_startup "$BRINE_BUILD_DIR/tests/bench/startup/run" "$keeper" with-data

BRINE_STARTUP_MANIFEST=manifest.txt "$BRINE_WINE" "$manifest" >manifest.out 2>&1 </dev/null ||
  { cat manifest.out; fail "the start-up manifest run failed"; }
grep -q "^frame" manifest.txt 2>/dev/null || { cat manifest.out; fail "the start-up manifest was not written"; }
grep "^manifest" manifest.out

# PHASE's milliseconds, or its time since process start with "at".
phase() {  # name [at]
  local line
  line=$(grep "Start-up: $1 [0-9]* ms" log.txt | tail -n 1 | tr -d '\r')
  [ -n "$line" ] || fail "no start-up line for $1"
  if [ "${2:-}" = at ]; then
    echo "$line" | sed 's/.*(at \([0-9]*\) ms).*/\1/'
  else
    echo "$line" | sed "s/.*Start-up: $1 \([0-9]*\) ms.*/\1/"
  fi
}

measure_start() {  # label
  start_program "$exe" -console -timing
  wait_for 30 log_has "Start-up: first frame" || fail "no start-up line for the first frame"
  open_console
  quit_by_console 1
  echo "$1 start:"
  grep "Start-up:" log.txt | cut -c10- | tr -d '\r' | sed 's/^/  /'
  local pressed first splash
  pressed=$(phase launcher at)
  first=$(phase "first frame" at)
  splash=$(phase "splash screens")
  engine=$((first - pressed - splash))
}

measure_start first
measure_start second

# A floor that could not load every texture of the manifest did less than
# the Game: its figure would compare unlike work.
"$BRINE_WINE" "$floor" 'Z:'"${PWD//\//\\}"'\data\delver.dat' manifest.txt 1024 768 >floor.out 2>&1 </dev/null
floor_rc=$?
cat floor.out
[ "$floor_rc" -ne 3 ] || fail "the floor could not load every texture of the start-up manifest"
[ "$floor_rc" -eq 0 ] || fail "the floor program failed (exit code $floor_rc)"
floor_ms=$(sed -n 's/^floor \([0-9]*\) ms.*/\1/p' floor.out)
[ -n "$floor_ms" ] && [ "$floor_ms" -gt 0 ] || fail "the floor program gave no time"
ratio=$(awk -v e="$engine" -v f="$floor_ms" 'BEGIN { printf "%.2f", e / f }')
echo "start-up from Start pressed to the first menu frame (splash screens left out):" \
  "engine $engine ms, floor $floor_ms ms, ratio $ratio"
finish
echo "bench_startup: done"
