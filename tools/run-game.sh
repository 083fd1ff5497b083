#!/usr/bin/env bash
# Starts the game program under Wine on the current X display, in a run
# folder that holds its data\config.cfg, log.txt and screenshots
# (build/run unless BRINE_RUN_DIR names another). A missing configuration is
# created empty, so every setting starts at its default. Arguments go to the
# program (for example -console: the back-quote key opens the console).
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BRINE_BUILD_DIR:-$root/build}
run=${BRINE_RUN_DIR:-$build/run}
exe=$build/bin/BrineDelver.exe
if [ ! -f "$exe" ]; then
  echo "run-game: $exe is missing: run tools/build.sh first" >&2
  exit 1
fi
mkdir -p "$run/data"
[ -f "$run/data/config.cfg" ] || printf '<config />\n' > "$run/data/config.cfg"
cd "$run"
# No time limit for a person's session (the harness bounds test runs).
export BRINE_TIMEOUT=${BRINE_TIMEOUT:-0} BRINE_BUILD_DIR=$build
exec "$root/tests/harness/wine-run.sh" "$exe" "$@"
