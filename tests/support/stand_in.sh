# Sourced (after program_run.sh) by the tests of program_run.sh's steps
# against stand-in programs, shell functions in place of BrineDelver.exe.
# stand_in_begin makes a fresh run folder, leaves the shell in it and sets
# what the steps read ($test_name, $run, $wid, $pids). xdotool is replaced
# by a function that records the keys it is sent: each keydown appends the
# key's name to keys.txt and writes the time it went down (microseconds)
# to down.KEY, each keyup removes down.KEY; sleep sleeps; other commands
# do nothing.
#   stand_in_begin TEST_NAME RUN_FOLDER

stand_in_begin() {
  test_name=$1 run=$2
  rm -rf "$run"
  mkdir -p "$run"
  cd "$run" || exit 1
  wid=1
  pids=()
  : >keys.txt
}

xdotool() {
  while [ $# -gt 0 ]; do
    case $1 in
      keydown)
        shift
        [ "$1" = --window ] && shift 2
        echo "$1" >>keys.txt
        echo "${EPOCHREALTIME/[.,]/}" >"down.$1" ;;
      keyup)
        shift
        [ "$1" = --window ] && shift 2
        rm -f "down.$1" ;;
      sleep) shift; sleep "$1" ;;
    esac
    shift
  done
}

# The number of keys sent so far.
keys_sent() { wc -l <keys.txt; }

# Runs a step (a command of program_run.sh, in a subshell: a failed step
# ends its shell) that must fail at its deadline: true when it failed after
# FROM to TO seconds of wall time with a message that holds WHAT on
# standard error. Prints what it saw.
fails_at_deadline() {  # from to what command...
  local from=$1 to=$2 what=$3 began=$SECONDS err status took
  shift 3
  err=$( ("$@") 2>&1 >/dev/null)
  status=$?
  took=$((SECONDS - began))
  echo "$1 (deadline ${from} s): status $status after $took s: $(echo "$err" | head -n 1)"
  [ $status != 0 ] && [ $took -ge "$from" ] && [ $took -le "$to" ] && [[ "$err" == *"$what"* ]]
}
