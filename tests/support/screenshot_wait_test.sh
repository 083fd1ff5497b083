#!/usr/bin/env bash
# The F12 screenshot step of the program tests (screenshot in
# program_run.sh) against stand-ins for a program on a starved machine,
# with xdotool replaced by a function that records the keys (stand_in.sh).
# The first stand-in looks at the keyboard once per pass of 0.3 s and sees
# F12 only when it was down at two looks in a row (a shorter press comes
# and goes between two whole-state reads); then it logs "Screen shot" and
# writes a picture that names the press, and one more per pass while F12
# stays held and in the pass after the release (the input module's
# repeats). Cases:
#   a press seen only when held over a pass is answered;
#   a prompt answer ends the step at once (within 10 s);
#   the next step's picture is one of its own press, not a late repeat of
#   the press before (the keys pressed in between would be missing from it);
#   a stand-in that never answers: the step fails when F12 was held to its
#   deadline (shortened here through the environment), with its message;
#   a stand-in that never stops logging screenshots: the step fails when
#   none stopped coming by its deadline, with its message.
#   screenshot_wait_test.sh
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/program_run.sh"
. "$here/stand_in.sh"
stand_in_begin screenshot_wait_test "$BRINE_BUILD_DIR/tests/support/screenshot_wait_run"

stand_in() {
  local seen=0 n=0 now since
  while [ ! -f stop ]; do
    now=${EPOCHREALTIME/[.,]/}
    if [ -f down.F12 ] && since=$(cat down.F12 2>/dev/null) && [ $((now - since)) -ge 300000 ]; then
      seen=2
    elif [ $seen -gt 0 ]; then
      seen=$((seen - 1))
    fi
    if [ $seen -gt 0 ]; then
      printf 'press %s\n' "$(keys_sent)" >"screen$(printf %02d $n).tga"
      n=$((n + 1))
      echo "$(date +%T) Screen shot" >>log.txt
    fi
    sleep 0.3
  done
}
echo "$(date +%T) First frame presented" >log.txt
stand_in &
stand=$!

status=0
check() {  # what want-press
  local got
  got=$(cat "$shot" 2>/dev/null)
  echo "$1: $shot holds \"$got\" after $((SECONDS - began)) s"
  [ "$got" = "press $2" ] || { echo "$1: want the picture of press $2"; status=1; }
}

began=$SECONDS
if screenshot; then
  check "held over a pass" 1
  [ $((SECONDS - began)) -le 10 ] || { echo "a prompt answer took over 10 s"; status=1; }
  began=$SECONDS
  if screenshot; then check "the next step" 2; else echo "the next step: no screenshot"; status=1; fi
else
  echo "held over a pass: no screenshot after $((SECONDS - began)) s"
  status=1
fi
touch stop
wait "$stand"

# A stand-in that never answers: the log gets nothing more.
BRINE_SHOT_SECONDS=3 fails_at_deadline 3 15 "F12 held 3 s and no new Screen shot line" screenshot ||
  { echo "screenshot: want a failure when F12 was held to its deadline"; status=1; }
# A stand-in that logs a screenshot every 0.1 s, pressed or not. The case
# begins once its lines come (a loaded machine may start it late, and the
# step would then take the log for quiet), and it asks for a quiet spell of
# 2 s, far longer than a stall of the stand-in between two lines.
flood_from=$(shots_logged)
( while [ ! -f stop.flood ]; do echo "flood Screen shot" >>log.txt; sleep 0.1; done ) &
flood=$!
wait_for 60 shots_above "$flood_from" || { echo "the flooding stand-in logged nothing"; status=1; }
shot_quiet=2000000
BRINE_SHOT_QUIET_SECONDS=3 fails_at_deadline 3 15 "screenshots still come 3 s after F12 was released" screenshot ||
  { echo "screenshot: want a failure when screenshots did not stop by the deadline"; status=1; }
touch stop.flood
wait "$flood"
[ $status = 0 ] && echo "screenshot_wait_test: passed"
exit $status
