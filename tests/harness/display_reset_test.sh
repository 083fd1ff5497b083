#!/usr/bin/env bash
# The test display accepts every connection: short X clients that come and
# go one after another, as short test programs do, are never refused. An X
# server that resets whenever its last client has left refuses connections
# while it resets, and Wine ends a program whose thread gets no display
# with exit status 1 and no word (or finds no Direct3D device).
#   display_reset_test.sh
set -u
eval "$(bash "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh" vars "$BRINE_BUILD_DIR")"
: "${DISPLAY:?the test display is not running}"
run="$BRINE_BUILD_DIR/tests/harness/display_reset"
rm -rf "$run"
mkdir -p "$run"
# Two loops of 200 clients; the old display refused about 3 in 100.
for loop in 1 2; do
  (
    refused=0
    for _ in $(seq 1 200); do
      xdotool getdisplaygeometry >/dev/null 2>>"$run/errors.$loop" || refused=$((refused + 1))
    done
    echo "$refused" >"$run/refused.$loop"
  ) &
done
wait
refused=$(($(cat "$run/refused.1") + $(cat "$run/refused.2")))
echo "display_reset_test: $refused of 400 connections to $DISPLAY refused"
if [ "$refused" != 0 ]; then
  sort "$run"/errors.* | uniq -c
  exit 1
fi
echo "display_reset_test: passed"
