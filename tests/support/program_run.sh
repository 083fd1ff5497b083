# Sourced by the tests that run BrineDelver.exe under the test display.
# program_run_begin makes a fresh run folder (with a copy of the data the
# build made when asked), writes the configuration of the test display's
# 1024 x 768 mode, starts the keeper that holds Wine's desktop process up to
# the end, and leaves the shell in the run folder. Then: fail, finish,
# wait_for, log_has, key, hold, find_window, launch, start_program,
# screenshot, await_screen, check_pictures, press_until, open_console,
# close_console, console_command_until, quit_by_console, exit_status_is,
# log_ends, dig_and_check, the menu steps (menu_state, menu_wait,
# menu_select, menu_press, menu_enter, menu_back), type_text and
# type_checked, leave_intro and play_to_level_end.
#   program_run_begin TEST_NAME RUN_FOLDER KEEPER_EXE [with-data]
#
# Every wait here polls a state (a log line, a window, a file, a screenshot
# that passes a check) until a deadline in seconds of wall time; a test on a
# busy machine only waits longer, it never acts on a state it has not seen.
# Deadlines are at least three times what the wait takes on an idle machine.
# The tests of these steps against stand-in programs shorten some of them
# through the environment (BRINE_SHOT_SECONDS and the like, named where
# they are read); the defaults are those of the real program.
# A new program test sources this file, calls program_run_begin, then
# start_program (or launch), drives the program with key (a press whose
# answer the program shows: press_until; typed text: type_checked) and
# checks its screens with await_screen or check_pictures, checks how the
# program ended
# (quit_by_console STATUS, or exit_status_is STATUS once it is gone) and
# ends with finish.

support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

program_run_begin() {
  test_name=$1 run=$2
  local keeper=$3
  : "${BRINE_WINE:?}" "${BRINE_BUILD_DIR:?}"
  eval "$("$(dirname "$BRINE_WINE")/wine-env.sh" vars "$BRINE_BUILD_DIR")"
  rm -rf "$run"
  mkdir -p "$run/data"
  cd "$run" || exit 1
  if [ "${4:-}" = with-data ]; then
    (cd "$BRINE_BUILD_DIR/bin/data" && find . -type f ! -name config.cfg) | while read -r f; do
      mkdir -p "data/$(dirname "$f")"
      cp "$BRINE_BUILD_DIR/bin/data/$f" "data/$f"
    done
  fi
  # The plain test display lists only its own 1024 x 768 modes, so the
  # launcher's mode check needs that mode (X8R8G8B8 with D24S8).
  printf '<config vidWidth="1024" vidHeight="768" vidBkFormat="22" vidDsFormat="75" vidFullScreen="0" />\n' > data/config.cfg
  pids=()
  "$BRINE_WINE" "$keeper" 'Z:'"${run//\//\\}"'\keeper.stop' >keeper.out 2>&1 </dev/null &
  pids+=($!)
}

fail() { echo "$test_name: $*" >&2; echo "--- log.txt" >&2; cat log.txt >&2 2>/dev/null; finish; exit 1; }

finish() {
  # Keys that a closing window may have left down are released untargeted
  # (a test adds the further keys it presses in $extra_keys).
  for k in grave F12 Return Escape Up Down Left Right space slash q u i t Shift_L BackSpace ${extra_keys:-}; do
    xdotool keyup "$k" 2>/dev/null
  done
  touch "$run/keeper.stop"
  for p in "${pids[@]}"; do
    wait_for 15 gone "$p" || kill "$p" 2>/dev/null
  done
}

wait_for() {  # seconds, command...
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# True once the process PID has ended.
gone() { ! kill -0 "$1" 2>/dev/null; }

log_has() { grep -q "$1" log.txt 2>/dev/null; }

# One xdotool process per key holds it ~60 ms, like a quick typist;
# separate processes for down and up would hold it long enough on a busy
# machine for the input module's 200 ms auto-repeat to fire.
key() {
  xdotool keydown --window "$wid" "$1" sleep 0.06 keyup --window "$wid" "$1" sleep 0.05
}

find_window() { wid=$(xdotool search --name '^Game$' 2>/dev/null | head -n 1); [ -n "$wid" ]; }

# F12, held down until the program logs a new screenshot; its name goes to
# $shot (F12 works only in the main loop). A key held until the program
# answered is answered as soon as the program can, whatever the machine's
# speed, and never needs a second press.
# While F12 is held the input module repeats it (every 200 ms), and each
# repeat asks for one more screenshot, up to the frame in which the program
# sees the release. Those late ones would pass for the next call's picture
# and show the screen before the keys pressed in between, so each call
# first waits until no screenshot came for twice the time the last press
# took to be answered (at least 0.6 s of the test's own clock).
# The count of "Screen shot" lines is read again at every poll. F12 is held
# for BRINE_SHOT_SECONDS (90) at most, and screenshots that still come
# fail the step after BRINE_SHOT_QUIET_SECONDS (60).
shots_logged() {
  local n
  n=$(grep -c "Screen shot" log.txt 2>/dev/null)
  echo "${n:-0}"
}
shots_above() { [ "$(shots_logged)" -gt "$1" ]; }
shot_count=0 shot_changed=0 shot_quiet=0
screenshot() {
  local before start now answered count deadline=$((SECONDS + ${BRINE_SHOT_QUIET_SECONDS:-60}))
  while :; do
    count=$(shots_logged)
    now=${EPOCHREALTIME/[.,]/}
    if [ "$count" != "$shot_count" ]; then
      shot_count=$count shot_changed=$now
    elif [ $((now - shot_changed)) -ge $shot_quiet ]; then
      break
    fi
    [ $SECONDS -lt $deadline ] || {
      echo "$test_name: screenshots still come ${BRINE_SHOT_QUIET_SECONDS:-60} s after F12 was released" >&2
      return 1
    }
    sleep 0.1
  done
  before=$count
  start=${EPOCHREALTIME/[.,]/}
  xdotool keydown --window "$wid" F12
  wait_for "${BRINE_SHOT_SECONDS:-90}" shots_above "$before"
  answered=$?
  xdotool keyup --window "$wid" F12
  [ $answered = 0 ] || {
    echo "$test_name: F12 held ${BRINE_SHOT_SECONDS:-90} s and no new Screen shot line" >&2
    return 1
  }
  now=${EPOCHREALTIME/[.,]/}
  shot_quiet=$((2 * (now - start) > 600000 ? 2 * (now - start) : 600000))
  shot_count=$(shots_logged) shot_changed=$now
  shot=$(ls -t screen*.tga | head -n 1)
}

# Runs python CODE with the pictures FILES loaded as img[0..] (and the
# helpers of image_stats.py in scope); true when it raises nothing. Its
# output goes to standard output.
run_picture_code() {  # python-code files...
  local code=$1
  shift
  python3 - "$support" "$@" <<PY
import sys
sys.path.insert(0, sys.argv[1])
from image_stats import *
img = [load(f) for f in sys.argv[2:]]
$code
PY
}

# A check of pictures that must hold now: fails the test with WHAT.
check_pictures() {  # what python-code files...
  local what=$1
  shift
  run_picture_code "$@" || fail "$what"
}

# Takes screenshots until CODE passes on one (as img[0]), for at most
# SECONDS; the passing screenshot is $shot. The output of the last try goes
# to OUT and is printed. Pages fade in and items grow, so a screen is
# caught when it has settled, whatever the machine's speed.
await_screen() {  # what seconds out python-code
  local what=$1 deadline=$((SECONDS + $2)) out=$3 code=$4
  while :; do
    screenshot || fail "F12 wrote no screenshot ($what)"
    run_picture_code "$code" "$shot" >"$out" 2>&1 && { cat "$out"; return 0; }
    [ $SECONDS -lt $deadline ] || break
    sleep 0.3
  done
  cat "$out"
  fail "$what"
}

# Holds a key for a while (play keys act while they are held).
hold() {  # key seconds
  xdotool keydown --window "$wid" "$1" sleep "$2" keyup --window "$wid" "$1" sleep 0.05
}

# The console's background (blue over grey, drawn over the frame) covers
# most of the upper part of the frame, around its text rows.
CONSOLE_SHOWN='
console_blue = lambda r, g, b: abs(r - g) <= 24 and b - max(r, g) >= 0x40
share = count(img[0], 0, 20, 1024, 300, console_blue, 4) / max(1, count(img[0], 0, 20, 1024, 300, lambda r, g, b: True, 4))
print("console background share %.2f" % share)
assert share >= 0.5
'

# Presses KEY until the program shows its answer, for SECONDS at most.
# STATE (a command with its arguments, run at every poll: it takes its own
# screenshot or reads the log) returns 0 once the answer shows, 1 while the
# program still shows what the press should change, and anything else
# while it shows something between (a page fading, another page). A press
# that a stall lost is pressed again only when STATE returned 1 at least
# REPRESS seconds after the last press: an answer that came late shows
# before that, and a second press would undo it (a second back-quote
# closes the console, a second Return picks an item of the next page).
# False at the deadline.
press_until() {  # key seconds repress state...
  local k=$1 deadline=$((SECONDS + $2)) repress=$3 pressed=$SECONDS now
  shift 3
  key "$k"
  while [ $SECONDS -lt $deadline ]; do
    "$@"
    case $? in
      0) return 0 ;;
      1) [ $((SECONDS - pressed)) -ge "$repress" ] && { key "$k"; pressed=$SECONDS; } ;;
    esac
    sleep 0.1
  done
  return 1
}

# Whether a fresh screenshot shows the console (0) or not (1).
console_state() {
  screenshot || fail "F12 wrote no screenshot (console)"
  run_picture_code "$CONSOLE_SHOWN" "$shot" >console.txt 2>&1 || return 1
}
# The other way round: 0 once the console is no longer drawn.
console_hidden() { ! console_state; }

# Waits up to SECONDS until a screenshot shows the console.
await_console() {  # seconds
  local deadline=$((SECONDS + $1))
  until console_state; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.3
  done
}

# Back-quote, then screenshots until the console is drawn (its first frame
# is slow: the font and the new states are made then). A press that a stall
# lost is pressed again when no console shows 30 s
# (BRINE_CONSOLE_TRY_SECONDS) after it, until the console shows (120 s,
# BRINE_CONSOLE_SECONDS, at most); a press that arrived is answered well
# within that.
open_console() {
  press_until grave "${BRINE_CONSOLE_SECONDS:-120}" "${BRINE_CONSOLE_TRY_SECONDS:-30}" console_state ||
    fail "back-quote did not open the console"
}
# The same until the console is gone (a console that slides away is still
# drawn for a moment).
close_console() {
  press_until grave "${BRINE_CONSOLE_SECONDS:-120}" "${BRINE_CONSOLE_TRY_SECONDS:-30}" console_hidden ||
    fail "back-quote did not close the console"
}

# Types the console command LINE (type_text's characters) in the open
# console, again until STATE (a command with its arguments) is true, for
# SECONDS at most; false then. A key that a stall held past the input
# module's auto-repeat delay, or one the machine lost, spoils the line: a
# spoiled line is refused or runs something else. Each try begins with
# Return, which runs what a lost Return of the try before left on the
# line (nothing runs from an empty one) and clears it; STATE then gets
# SETTLE seconds to show that such a line ran after all (0: one look),
# before "/LINE" and Return are typed and STATE gets TRY seconds. A command
# that must not run twice needs a SETTLE of its own longest answer.
console_command_until() {  # line seconds try settle state...
  local line=$1 deadline=$((SECONDS + $2)) try=$3 settle=$4
  shift 4
  while [ $SECONDS -lt $deadline ]; do
    key Return
    wait_for "$settle" "$@" && return 0
    type_text "/$line"
    key Return
    wait_for "$try" "$@" && return 0
  done
  return 1
}

# The console command "quit" in the open console, again until the program
# has ended: a try waits 20 s (BRINE_QUIT_TRY_SECONDS) for the end, the
# step 150 s (BRINE_QUIT_SECONDS). The program must end with exit status
# STATUS (1 after a quit: the main loop's result) and the log with "Log
# end".
quit_by_console() {  # status
  local want=${1:?quit_by_console: the expected exit status}
  console_command_until quit "${BRINE_QUIT_SECONDS:-150}" "${BRINE_QUIT_TRY_SECONDS:-20}" 0 gone "$game" ||
    fail "the program did not quit on /quit"
  exit_status_is "$want"
  log_ends
}

# The exit status of the program that launch started, which has ended. A
# crash in the run ends it with the exception's code (its low byte), after
# the engine's report in the log. A crash after the log closed (in the
# Game's or the Application's destructor, a static destructor, a thread that
# outlived the shutdown) meets the program's last-chance filter instead,
# which writes its line to the program's output and ends it with 3; a crash
# that met no filter of the program has Wine's report there. Either report
# in the output ($game_out, default game.out) fails the run, whatever the
# status.
# On a loaded machine Wine's server kills a process whose own exit (DLL
# detach, the GL driver's teardown) takes over half a second: status 137
# when the program's last log line holds LAST (default "Log end") and its
# output holds no crash report says that the program itself got to its
# end, and counts as STATUS.
exit_status_is() {  # status [last-log-line]
  local code last report
  wait "$game"
  code=$?
  report=$(crash_report "${game_out:-game.out}")
  [ -z "$report" ] || fail "the program crashed (exit status $code): $report"
  if [ "$code" = 137 ] && [ "$code" != "$1" ]; then
    last=$(tail -n 1 log.txt 2>/dev/null | tr -d "\r" | cut -c10-)
    if [[ "$last" == *"${2:-Log end}"* ]]; then
      echo "$test_name: status 137 after \"$last\" and no crash report: Wine's server ended a slow exit; taken as $1" >&2
      return 0
    fi
  fi
  [ "$code" = "$1" ] || fail "the program ended with exit status $code, not $1"
}

# The first crash report in the program's output FILE: the last-chance
# filter's line, or the first line of Wine's report of an unhandled
# exception.
crash_report() {  # file
  grep -a -m 1 -E "crash outside the engine's crash report:|Unhandled exception|wine: Unhandled" "$1" 2>/dev/null |
    tr -d "\r"
}

log_ends() {
  [ "$(tail -n 1 log.txt | tr -d "\r" | cut -c10-)" = "Log end" ] || fail "the log does not end with Log end"
}

# Starts the program (arguments after the exe) with a fresh log.txt and
# presses Start Game in the launcher's start dialog by message (the press
# tool waits up to 90 s for the dialog).
launch() {  # exe args...
  rm -f log.txt
  game_out=game.out
  "$BRINE_WINE" "$@" >"$game_out" 2>&1 </dev/null &
  game=$!
  pids+=($game)
  "$BRINE_WINE" "$press" "Brine Delver 3D [Quellmark-Games]" 1 90000 >press.out 2>&1 </dev/null ||
    fail "no start dialog"
}

# launch, then waits for the first frame of the main loop and the window.
# The first start of a run also starts Wine's services, and a start without
# "-map" shows the two splash screens (2 x 4 s) first: about 15 s at most on
# an idle machine.
start_program() {  # exe args...
  launch "$@"
  wait_for 90 log_has "First frame presented" || fail "no frame presented"
  wait_for 30 find_window || fail "no window titled Game"
}

# Holds Up (the hero digs from its start cell into earth) and checks that
# the screen changed against the screenshot BEFORE. A model that blinks
# (after a lost life) may be off in one frame: a further screenshot is
# taken then. Needs $support (tests/support) for image_stats.py.
dig_and_check() {  # before
  local before=$1 deadline
  hold Up 1.2
  deadline=$((SECONDS + 20))
  while :; do
    screenshot || fail "F12 wrote no screenshot after moving"
    python3 "$support/image_stats.py" "$before" moved "$shot" && return 0
    [ $SECONDS -lt $deadline ] || break
    sleep 0.3
  done
  fail "holding Up changed nothing on the screen"
}

# ---- Menus on screenshots. Every wait below polls the screen (each F12
# waits for its own log line) up to a deadline, never for a fixed time.

# The menu page on a fresh screenshot: $rows rows, row $sel selected (-1
# while a selection fades or none is shown), the picture in $shot.
menu_state() {
  screenshot || fail "F12 wrote no screenshot"
  menu_in_shot
}
# The same for the screenshot already in $shot.
menu_in_shot() {
  read -r rows sel < <(python3 "$support/image_stats.py" "$shot" menu |
    sed -n 's/.*selection (\([0-9-]*\), \([0-9-]*\))/\1 \2/p')
  rows=${rows:-0} sel=${sel:--1}
}

# Whether the last menu_state saw a page of ROWS rows with row SEL
# selected ("any": some row, "none": none).
menu_is() {  # rows sel
  [ "$rows" = "$1" ] || return 1
  case $2 in
    any) [ "$sel" -ge 0 ] ;;
    none) [ "$sel" = -1 ] ;;
    *) [ "$sel" = "$2" ] ;;
  esac
}

# Waits until the screen shows a page of ROWS rows with row SEL selected.
menu_wait() {  # rows sel [seconds]
  local deadline=$((SECONDS + ${3:-60}))
  while [ $SECONDS -lt $deadline ]; do
    menu_state
    menu_is "$1" "$2" && return 0
  done
  return 1
}

# For press_until: a fresh screenshot shows a page of ROWS rows with row
# SEL selected (0), still the page of FROM rows with its selection FROM_SEL
# (menu_is: default any row) (1), or something else (2).
menu_left() {  # from_rows rows sel [from_sel]
  menu_state
  menu_is "$2" "$3" && return 0
  menu_is "$1" "${4:-any}" && return 1
  return 2
}

# KEY on a page of FROM rows (with the selection FROM_SEL, default any
# row), then a wait for the page of ROWS rows with row SEL selected (120 s
# at most). A press lost to a stall is pressed again when the old page is
# still seen 15 s after the last one.
menu_press() {  # key from_rows rows sel [from_sel]
  press_until "$1" 120 15 menu_left "$2" "$3" "$4" "${5:-any}" ||
    fail "$1 on a page of $2 rows did not lead to a page of $3 rows (last seen: $rows rows, row $sel)"
}

# Return on the selected row of a page of FROM rows (menu_press).
menu_enter() {  # from_rows rows sel
  menu_press Return "$@"
}

# Escape on a page of FROM rows: back to the page before it (menu_press).
menu_back() {  # from_rows rows sel [from_sel]
  menu_press Escape "$@"
}

# Moves the selection of a page of ROWS rows to row TARGET: one Up or Down
# at a time, each followed by a wait until the screen shows the selection
# moved (a press lost to a stall is pressed again, one that a stall
# repeated is corrected by the next).
menu_select() {  # rows target
  local deadline=$((SECONDS + 120)) last=-1
  menu_wait "$1" any 60 || fail "no page of $1 rows with a selection (last seen: $rows rows, row $sel)"
  while [ "$sel" != "$2" ]; do
    [ $SECONDS -lt $deadline ] || fail "cannot select row $2 of $1 (last seen: $rows rows, row $sel)"
    last=$sel
    if [ "$sel" -lt "$2" ]; then key Down; else key Up; fi
    local moved=$((SECONDS + 10))
    while [ $SECONDS -lt $moved ]; do
      menu_state
      [ "$rows" = "$1" ] && [ "$sel" -ge 0 ] && [ "$sel" != "$last" ] && break
    done
    [ "$rows" = "$1" ] && [ "$sel" -ge 0 ] || menu_wait "$1" any 20 || true
  done
}

# Types TEXT into the window, one key per character of the US layout,
# holding left Shift for the characters that need it.
type_text() {  # text
  local text=$1 i c sym shifted
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1} shifted=0
    case $c in
      [a-z0-9]) sym=$c ;;
      [A-Z]) sym=${c,,} shifted=1 ;;
      ' ') sym=space ;;
      /) sym=slash ;;
      _) sym=minus shifted=1 ;;
      "'") sym=apostrophe ;;
      '"') sym=apostrophe shifted=1 ;;
      '<') sym=comma shifted=1 ;;
      '>') sym=period shifted=1 ;;
      '&') sym=7 shifted=1 ;;
      '-') sym=minus ;;
      *) fail "type_text: no key for '$c'" ;;
    esac
    if [ $shifted = 1 ]; then
      xdotool keydown --window "$wid" Shift_L sleep 0.06
      key "$sym"
      xdotool keyup --window "$wid" Shift_L sleep 0.05
    else
      key "$sym"
    fi
  done
}

# Types TEXT (type_text's characters) into an entry of the program a
# character at a time, each one checked on what the entry shows before the
# next is typed. LENGTH (a command with its arguments, run at every poll)
# prints how many characters the entry shows now, or nothing while it
# cannot tell (a fade, another page); a number counts when two polls in a
# row read it. The characters shown are taken to be the text's own as far
# as they go (a key arrives as itself or not at all: Shift is held around
# its key, so the keyboard state that shows the key shows Shift; the
# text's use, a saved file, says whether it arrived so), so a count says
# what to mend: more than one character after the one typed are its
# repeats (a stall), taken back with BackSpace; none, and the character is
# typed again once BRINE_TYPE_RETRY_SECONDS (15) passed (a key lost), after
# which the count has to stay for that time too (the first press may still
# be answered); fewer than were checked (a BackSpace repeated), the missing
# ones are typed again. Typing the whole text in one go is no faster to
# check: lost and repeated keys can add up to the right count. False when
# the entry does not show the whole text within BRINE_TYPE_SECONDS (60 s a
# character and 30 s more: a loaded two-core run took up to 40 s a
# character).
type_checked() {  # text length-command...
  local text=$1 good=0 typed=0 again=0 shown prev="" waiting=-1 pressed=0 last="" k before
  local seconds=${BRINE_TYPE_SECONDS:-$((30 + 60 * ${#1}))} retry=${BRINE_TYPE_RETRY_SECONDS:-15}
  local deadline=$((SECONDS + seconds))
  shift
  while [ $SECONDS -lt $deadline ]; do
    shown=$("$@")
    [ -n "$shown" ] && [ "$shown" = "$prev" ] || { prev=$shown; sleep 0.1; continue; }
    prev=""
    # The last key, typed while the entry showed $waiting characters, is
    # answered once the count moves, or given up on after $retry seconds.
    [ "$shown" = "$waiting" ] && [ $((SECONDS - pressed)) -lt "$retry" ] && continue
    # $good characters are known to be the text's; the next one was typed
    # last when $typed is 1.
    before=$good
    if [ "$shown" -lt $good ]; then
      good=$shown
    elif [ $typed = 1 ] && [ "$shown" -gt $good ]; then
      good=$((good + 1))
    fi
    if [ $good != $before ]; then
      typed=0
      [ $again = 1 ] && { again=0 waiting=$shown pressed=$SECONDS last=""; continue; }
    fi
    [ "$shown" = $good ] && [ $good = ${#text} ] && return 0
    if [ "$shown" -gt $good ]; then
      k="BackSpace x$((shown - good))" typed=0
    else
      k=${text:good:1} typed=1
    fi
    [ "$shown" = "$waiting" ] && [ "$k" = "$last" ] && again=1
    if [ "${k% x*}" = BackSpace ]; then
      for ((n = good; n < shown; n++)); do key BackSpace; done
    else
      type_text "$k"
    fi
    waiting=$shown pressed=$SECONDS last=$k
  done
  echo "$test_name: the entry shows ${shown:-no} characters of \"$text\" after $seconds s" >&2
  return 1
}

# Waits until FILE holds the attribute NAME with the bytes VALUE (the XML
# entities of the file decoded), or beginning with them after --prefix.
await_attribute() {  # file name [--prefix] value seconds
  local seconds=${*: -1}
  wait_for "$seconds" python3 "$support/config_value.py" "${@:1:$#-1}"
}

# For press_until: a fresh screenshot shows play (0: the HUD, no intro
# page), a level's intro page (1) or neither (2: the level still loading,
# the page fading out).
intro_left() {
  screenshot || fail "F12 wrote no screenshot (intro page)"
  python3 "$support/image_stats.py" "$shot" intro >intro.txt 2>&1 && return 1
  python3 "$support/image_stats.py" "$shot" hud >>intro.txt 2>&1 && return 0
  return 2
}

# Waits until a level's intro page or play shows (90 s at most); on the
# intro page, Press Fire (Return, pressed again while the page still shows
# 15 s after the last press) until play shows (120 s at most).
leave_intro() {
  local deadline=$((SECONDS + 90)) state
  while :; do
    intro_left
    state=$?
    [ $state != 2 ] && break
    [ $SECONDS -lt $deadline ] || fail "neither a level's intro page nor play shows: $(cat intro.txt)"
    sleep 0.3
  done
  [ $state = 0 ] && return 0
  press_until Return 120 15 intro_left || fail "Press Fire did not leave the intro page: $(cat intro.txt)"
}

# From a level's intro page (leave_intro) or from play: KEY pressed and
# held, once play is on the screen (a press made before play began belongs
# to the intro page, whose Press Fire clears it), until the level is won:
# the level-completed page is seen, or its countdown already ran out (the
# won level was cleaned up). The countdown is left to run: a Return that
# came after it would land in the name entry. It runs in game time, so it
# slows down with the frames of a busy machine.
play_to_level_end() {  # key [seconds]
  local deadline=$((SECONDS + ${2:-300})) won=0 cleaned
  cleaned=$(grep -c "Cleaning Level" log.txt)
  leave_intro
  xdotool keydown --window "$wid" "$1"
  while [ $SECONDS -lt $deadline ]; do
    [ "$(grep -c "Cleaning Level" log.txt)" -gt "$cleaned" ] && { won=1; break; }
    screenshot || continue
    if python3 "$support/image_stats.py" "$shot" level-completed >level_end.txt 2>&1; then
      won=1
      break
    fi
  done
  xdotool keyup --window "$wid" "$1"
  [ $won = 1 ] || fail "holding $1 did not win the level: $(cat level_end.txt 2>/dev/null)"
}

# For type_checked: how many characters a fresh screenshot shows in the red
# row of a name entry in the virtual-screen box X0 Y0 X1 Y1 (nothing when
# no such row shows).
name_entry_length() {  # x0 y0 x1 y1
  screenshot || fail "F12 wrote no screenshot (name entry)"
  python3 "$support/image_stats.py" "$shot" entry-length "$@"
}

# A level of one row: the hero at the left end, the level's only diamond
# two cells to its right, rock above and below; taking it wins the level
# (none may be left).
write_reach_level() {  # file
  cat >"$1" <<'XML'
<?xml version="1.0" encoding="windows-1251" standalone="yes" ?>
<level>
	<name val="Reach" />
	<difficulty val="0" />
	<rules goalDiamonds="0" />
	<sizes x="5" y="3" />
	<ground r0="xxxxx" r1="*****" r2="xxxxx" />
	<items r0="....." r1="1.d.." r2="....." />
</level>
XML
}
