#!/usr/bin/env bash
# The checked press steps of the program tests (type_checked and
# press_until in program_run.sh) against a stand-in entry, with xdotool
# replaced by a function that records the keys (stand_in.sh). The stand-in
# keeps a line of typed characters (the US layout, Shift held for the
# characters that need it), takes BackSpace off its end, takes Return as
# the end of the entry (entered.txt), and shows the line in line.txt once
# per pass of 0.05 s. Each case makes it lose, repeat or delay a key as a
# starved machine can: the steps must still end with the line wanted (the
# old steps, type_text and one Return, ended a line that lost its '<' as
# A"B'CD&E>F). Retries come after 1 s here (15 s for the real program).
#   press_steps_test.sh
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/program_run.sh"
. "$here/stand_in.sh"
stand_in_begin press_steps_test "$BRINE_BUILD_DIR/tests/support/press_steps_run"
export BRINE_TYPE_RETRY_SECONDS=1 BRINE_TYPE_SECONDS=60

# The character of a key, with Shift down or not.
char_of() {  # key shift
  case $1:$2 in
    apostrophe:1) echo '"' ;;
    apostrophe:0) echo "'" ;;
    comma:1) echo '<' ;;
    period:1) echo '>' ;;
    7:1) echo '&' ;;
    *:1) echo "${1^^}" ;;
    *) echo "$1" ;;
  esac
}

# stand_in LOST TWICE LATE: the key sent as number LOST (counted from 1,
# Shift included) is lost, number TWICE arrives twice, and number LATE is
# taken 1.5 s after it was seen (the keys behind it wait). Shift is never
# the key lost: it is held around its key, so a read of the keyboard that
# sees the key sees Shift down.
stand_in() {
  local lost=$1 twice=$2 late=$3 seen=0 shift=0 line="" k n
  while [ ! -f stop ]; do
    mapfile -t keys <keys.txt
    while [ $seen -lt ${#keys[@]} ]; do
      k=${keys[$seen]}
      seen=$((seen + 1))
      [ $seen = "$lost" ] && continue
      [ $seen = "$late" ] && sleep 1.5
      for ((n = 0; n < ($seen == ${twice:-0} ? 2 : 1); n++)); do
        case $k in
          Shift_L) ;;
          BackSpace) line=${line%?} ;;
          Return) printf '%s' "$line" >entered.txt ;;
          *) line+=$(char_of "$k" $shift) ;;
        esac
      done
      if [ "$k" = Shift_L ]; then shift=1; else shift=0; fi
    done
    printf '%s' "$line" >line.new && mv line.new line.txt
    sleep 0.05
  done
}
shown_length() { local l; l=$(cat line.txt 2>/dev/null) || return 0; echo "${#l}"; }
# For press_until: the entry ended (0) or still open (1).
entry_ended() { [ -f entered.txt ] || return 1; }

typed='A"B'"'"'C<D&E>F'
status=0
run_case() {  # name lost twice late
  local name=$1 got
  rm -f stop line.txt entered.txt
  : >keys.txt
  stand_in "$2" "$3" "$4" &
  local stand=$! began=$SECONDS
  if type_checked "$typed" shown_length && press_until Return 20 1 entry_ended; then
    got=$(cat entered.txt)
    echo "$name: \"$got\" entered after $((SECONDS - began)) s and $(keys_sent) keys"
    [ "$got" = "$typed" ] || { echo "$name: want \"$typed\""; status=1; }
  else
    echo "$name: the steps failed; the line shows \"$(cat line.txt)\""
    status=1
  fi
  touch stop
  wait "$stand"
}
# name | lost key | key arriving twice | key answered late
cases=(
  "nothing lost|||"
  "the first key lost|2||"
  "the '<' lost (its Shift arrives)|11||"
  "a key repeated||4|"
  "the last key repeated||21|"
  "a key answered after the retry|||4"
  "Return lost|22||"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name lost twice late <<<"$c"
  run_case "$name" "$lost" "$twice" "$late"
done
[ $status = 0 ] && echo "press_steps_test: passed"
exit $status
