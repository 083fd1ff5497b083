#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine.
# Extra arguments go to ctest (for example -R core or -L display).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BRINE_BUILD_DIR:-$top/build}
bash "$top/tools/setup.sh"
BRINE_BUILD_DIR="$build" bash "$top/tools/build.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
