#!/usr/bin/env bash
# The console quit step of the program tests (quit_by_console in
# program_run.sh) against a stand-in console with xdotool replaced by a
# function that records the keys. The stand-in keeps a line of typed keys,
# runs it on Return and ends with exit status 1 and "Log end" when the line
# was "/quit". It loses three of the keys it is sent (the 6th, 9th and
# 16th), as a starved machine can; the step must still end the program
# with status 1.
#   console_quit_test.sh
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/program_run.sh"
test_name=console_quit_test
run="$BRINE_BUILD_DIR/tests/support/console_quit_run"
rm -rf "$run"
mkdir -p "$run"
cd "$run" || exit 1
wid=1
pids=()

xdotool() {
  while [ $# -gt 0 ]; do
    case $1 in
      keydown) shift; [ "$1" = --window ] && shift 2; echo "$1" >>keys.txt ;;
      keyup) shift; [ "$1" = --window ] && shift 2 ;;
      sleep) shift; sleep "$1" ;;
    esac
    shift
  done
}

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
: >keys.txt
stand_in &
game=$!
began=$SECONDS
quit_by_console 1
echo "the stand-in ran the lines $(tr '\n' ' ' <lines.txt)after $((SECONDS - began)) s"
echo "console_quit_test: passed"
