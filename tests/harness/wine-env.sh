#!/usr/bin/env bash
# The Wine environment of one build folder: its own prefix, one persistent
# wineserver and one private Xvfb display for the whole test run.
#   wine-env.sh start BUILD_DIR   prepare the prefix, start wineserver and Xvfb
#   wine-env.sh stop  BUILD_DIR   stop both
#   wine-env.sh vars  BUILD_DIR   print the environment lines (sourced by wine-run.sh)
#   wine-env.sh server BUILD_DIR  (re)start only the persistent wineserver
set -u
cmd=${1:?start|stop|vars}
build=$(cd "${2:?build dir}" && pwd)
state="$build/wine-state"
mkdir -p "$state"
export WINEPREFIX="$state/prefix"
# Wine's error lines stay on (standard error): they tell why a program did
# not start or found no device. Off: its notes on unfinished parts, and the
# line of every device creation that no Vulkan loader is installed (Wine's
# Direct3D draws with OpenGL here).
export WINEDEBUG=-all,err+all,err-vulkan
export WINEDLLOVERRIDES="mscoree=;mshtml="
export WINEARCH=win64
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
[ -x "$WINESERVER" ] || WINESERVER=/usr/lib/wine/wineserver

prepare_prefix() {
  # One creation per build folder, serialised between concurrent test processes.
  exec 9>"$state/prefix.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.brine-ready" ]; then
    rm -rf "$WINEPREFIX"
    timeout 120 /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 </dev/null
    timeout 60 /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\WineDbg' \
      /v ShowCrashNotification /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null
    "$WINESERVER" -w
    touch "$WINEPREFIX/.brine-ready"
  fi
  flock -u 9
}

start_xvfb() {
  [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null && return 0
  rm -f "$state/display"
  # -displayfd picks a free display number: never a fixed one. -noreset:
  # by default the server resets when its last client leaves, and while it
  # does it refuses connections, so a program that starts just then ends at
  # once (Wine ends a thread that gets no display with exit status 1).
  exec 8>"$state/displayfd"
  setsid Xvfb -displayfd 8 -screen 0 1024x768x24 -nolisten tcp -ac -noreset \
    >/dev/null 2>"$state/xvfb.log" </dev/null &
  echo $! > "$state/xvfb.pid"
  exec 8>&-
  for _ in $(seq 1 100); do
    [ -s "$state/displayfd" ] && break
    sleep 0.1
  done
  num=$(head -n 1 "$state/displayfd" | tr -dc 0-9)
  [ -n "$num" ] || { echo "wine-env: Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; return 1; }
  echo ":$num" > "$state/display"
}

# Persistent server: each process then starts in a fraction of a second.
# Its output goes nowhere, so it never holds a caller's pipe open. Another
# server of the prefix would keep the lock, and this one would end at once:
# the one that the build's data step left for a few seconds, or the one that
# a program starts for itself when it finds none yet, and that ends with its
# last program. So any other ends first, and the first program runs only
# once this server listens.
start_server() {
  "$WINESERVER" -k >/dev/null 2>&1
  timeout 60 "$WINESERVER" -w >/dev/null 2>&1
  # -f: the server stays in the process started here, so $! is its pid.
  setsid "$WINESERVER" -f -p >/dev/null 2>&1 </dev/null &
  local server=$!
  for _ in $(seq 1 600); do
    [ -S "/proc/$server/cwd/socket" ] && return 0
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  echo "wine-env: the persistent wineserver did not start (another one of $WINEPREFIX runs?)" >&2
  return 1
}

case "$cmd" in
  server)
    start_server
    ;;
  start)
    prepare_prefix
    start_xvfb || exit 1
    start_server || exit 1
    # The first program of a session starts Wine's own services (services.exe,
    # explorer, ...), which inherit its standard handles and live as long as
    # the server. Start them here with no pipe of a test attached.
    DISPLAY=$(cat "$state/display") timeout 120 /usr/lib/wine/wine64 cmd.exe /c exit >/dev/null 2>&1 </dev/null
    echo "wine prefix $WINEPREFIX, display $(cat "$state/display")"
    ;;
  stop)
    "$WINESERVER" -k >/dev/null 2>&1 || true
    if [ -f "$state/xvfb.pid" ]; then
      kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
      rm -f "$state/xvfb.pid" "$state/display"
    fi
    echo "wine environment stopped"
    ;;
  vars)
    prepare_prefix
    echo "export WINEPREFIX='$WINEPREFIX' WINEDEBUG='$WINEDEBUG' WINEDLLOVERRIDES='mscoree=;mshtml=' WINEARCH=win64"
    if [ -s "$state/display" ]; then
      echo "export DISPLAY='$(cat "$state/display")'"
    fi
    ;;
  *) echo "usage: $0 start|stop|vars|server BUILD_DIR" >&2; exit 2 ;;
esac
