#!/usr/bin/env bash
# Runs a Windows program under Wine in the build folder's own environment.
# CMake uses it as the cross-compiling emulator, so ctest calls it for every
# test executable. BRINE_BUILD_DIR names the build folder; without it the
# folder is found from the program's path (the first folder holding
# CMakeCache.txt).
set -u
exe=${1:?program}
build=${BRINE_BUILD_DIR:-}
if [ -z "$build" ]; then
  d=$(cd "$(dirname "$exe")" && pwd)
  while [ "$d" != / ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
  build=$d
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
eval "$("$here/wine-env.sh" vars "$build")"
# BRINE_DLL_OVERRIDES adds DLL overrides for one run ("d3d8=" leaves
# Direct3D 8 out).
[ -n "${BRINE_DLL_OVERRIDES:-}" ] && export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$BRINE_DLL_OVERRIDES"
# BRINE_TIMEOUT bounds every run, so that no test can hang.
exec timeout -k 5 "${BRINE_TIMEOUT:-300}" /usr/lib/wine/wine64 "$@"
