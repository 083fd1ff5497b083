#!/usr/bin/env bash
# The console steps of the program tests (quit_by_console and open_console
# in program_run.sh) against stand-in programs, with xdotool replaced by a
# function that records the keys (stand_in.sh). Cases:
#   a stand-in console keeps a line of typed keys, runs it on Return and
#   ends with exit status 1 and "Log end" when the line was "/quit"; it
#   loses three of the keys it is sent (the 6th, 9th and 16th), as a
#   starved machine can: the quit step must still end it with status 1;
#   a stand-in that never answers (never logs, never quits, never writes a
#   screenshot): each step fails at its deadline (shortened here through
#   the environment) with its own message.
#   console_quit_test.sh
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/program_run.sh"
. "$here/stand_in.sh"
stand_in_begin console_quit_test "$BRINE_BUILD_DIR/tests/support/console_quit_run"

# Keys 6, 9 and 16 of those sent are lost.
stand_in() {
  local seen=0 line="" k
  while :; do
    mapfile -t keys <keys.txt
    while [ $seen -lt ${#keys[@]} ]; do
      k=${keys[$seen]}
      seen=$((seen + 1))
      case $seen in 6 | 9 | 16) continue ;; esac
      case $k in
        Return)
          echo "\"$line\"" >>lines.txt
          if [ "$line" = /quit ]; then echo "00:00:00 Log end" >>log.txt; exit 1; fi
          line="" ;;
        slash) line+=/ ;;
        *) line+=$k ;;
      esac
    done
    sleep 0.05
  done
}
echo "00:00:00 Log start" >log.txt
stand_in &
game=$!
began=$SECONDS
# The stand-in answers at once: a try needs no 20 s.
BRINE_QUIT_TRY_SECONDS=5 quit_by_console 1
echo "the stand-in ran the lines $(tr '\n' ' ' <lines.txt)after $((SECONDS - began)) s"

status=0
sleep 600 &
game=$!
BRINE_QUIT_SECONDS=4 BRINE_QUIT_TRY_SECONDS=1 fails_at_deadline 4 20 "did not quit on /quit" quit_by_console 1 ||
  { echo "quit_by_console: want a failure at its deadline"; status=1; }
BRINE_SHOT_SECONDS=3 fails_at_deadline 3 20 "F12 held 3 s and no new Screen shot line" open_console ||
  { echo "open_console: want a failure at the screenshot's deadline"; status=1; }
kill "$game"
[ $status = 0 ] && echo "console_quit_test: passed"
exit $status
