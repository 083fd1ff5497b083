#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine.
# Extra arguments go to ctest (for example -R core or -L display).
set -euo pipefail
# The run's time (CI gives .ci/run 90 minutes) counts from here: set-up and
# build come out of it, and run-ctest.sh stops the tests in time.
export BRINE_RUN_START=${BRINE_RUN_START:-$(date +%s)}
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BRINE_BUILD_DIR:-$top/build}
# A clean build with its tests and the game's data takes about 2 GB; on a
# fuller disk the compiler fails with a message that does not say why.
free_kb=$(df -Pk "$top" 2>/dev/null | awk 'NR == 2 { print $4 }' || true)
if [ "${free_kb:-0}" -lt 3000000 ]; then
  echo "test.sh: warning: only $((${free_kb:-0} / 1024)) MB free on the disk of $top;" \
    "the build and tests need about 2 GB" >&2
fi
bash "$top/tools/setup.sh"
BRINE_BUILD_DIR="$build" bash "$top/tools/build.sh"
bash "$top/tools/run-ctest.sh" "$build" --output-on-failure -j "$(nproc)" "$@"
