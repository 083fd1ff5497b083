#!/usr/bin/env bash
# Starts the game program under Wine in a run folder that holds its
# data\config.cfg, log.txt and screenshots (build/run unless BRINE_RUN_DIR
# names another). A run folder without a configuration gets a copy of the
# shipped default, data/config.default.cfg (the volumes, the display mode,
# the empty hiscores). Arguments go to the program (for example
# -console: the back-quote key opens the console). With
# BRINE_RUN_PREPARE_ONLY=1 it only prepares the run folder and ends.
#
# The program runs in a Wine prefix of the run folder where it gets a
# 1024 x 768 Wine virtual desktop: there Wine lists the usual display modes
# (640 x 480 to 1024 x 768, 16 and 32 bits) whatever the X server offers, so
# the launcher finds the configured or the fallback mode. Without an X
# display, a private Xvfb display is started for the run.
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BRINE_BUILD_DIR:-$root/build}
run=${BRINE_RUN_DIR:-$build/run}
exe=$build/bin/BrineDelver.exe
if [ ! -f "$exe" ]; then
  echo "run-game: $exe is missing: run tools/build.sh first" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
mkdir -p "$run/data"
[ -f "$run/data/config.cfg" ] || cp "$root/data/config.default.cfg" "$run/data/config.cfg"
# The program's folder holds its DLLs and data; the run folder gets a copy
# of the data the build made, renewed whenever a later build made it again
# (a file of the run folder's own that is newer than the build's stays).
if [ -d "$build/bin/data" ]; then
  (cd "$build/bin/data" && find . -type f ! -name config.cfg) | while read -r f; do
    if [ ! -f "$run/data/$f" ] || [ "$build/bin/data/$f" -nt "$run/data/$f" ]; then
      mkdir -p "$run/data/$(dirname "$f")"
      cp -p "$build/bin/data/$f" "$run/data/$f"
    fi
  done
fi
[ "${BRINE_RUN_PREPARE_ONLY:-}" = 1 ] && exit 0
export WINEPREFIX=$run/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" WINEARCH=win64
wine=/usr/lib/wine/wine64
if [ ! -f "$WINEPREFIX/.brine-ready" ]; then
  echo "run-game: preparing the Wine prefix (once)"
  "$wine" wineboot -i >/dev/null 2>&1 </dev/null
  "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashNotification /t REG_DWORD /d 0 /f >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\AppDefaults\BrineDelver.exe\Explorer' /v Desktop /d BrineDelver /f >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v BrineDelver /d 1024x768 /f >/dev/null 2>&1
  /usr/lib/wine/wineserver -w 2>/dev/null || wineserver -w
  touch "$WINEPREFIX/.brine-ready"
fi
cd "$run"
exec "$wine" "$exe" "$@"
