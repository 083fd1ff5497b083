#!/usr/bin/env bash
# Configures and builds everything into build/ (or $BRINE_BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BRINE_BUILD_DIR:-$top/build}
. "$top/tools/paths.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake"
fi
cmake --build "$build" -j "$(nproc)"
