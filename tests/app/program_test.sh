#!/usr/bin/env bash
# The real program under the test display: it starts with -console, draws
# frames, takes an F12 screenshot, opens the console with back-quote, quits
# on the typed command "/quit" with "Log end" last, and its saved
# config.cfg loads again on a second start, also with a byte-order mark in
# front; a start that fails (no readable config.cfg, one nested 40,000
# levels deep, one whose root carries 200,000 attributes, no Direct3D 8)
# ends at once with exit code 2, its log line and nothing shown. It also prints the start-up time to the first
# presented frame beside that of a bare Direct3D 8 program.
#   program_test.sh BRINEDELVER_EXE KEEPER_EXE BARE_D3D8_EXE PRESS_DIALOG_EXE
set -u
exe=$1 keeper=$2 bare=$3 press=$4
. "$(dirname "${BASH_SOURCE[0]}")/../support/program_run.sh"
program_run_begin program_test "$BRINE_BUILD_DIR/tests/app/program_run" "$keeper"

start_program "$exe" -console
# The run folder has no pack and no data\if or data\cursors: each GUI
# resource logs its line and start-up goes on.
for line in 'Cannot load cursor script data\cursors\default.cursor' \
  'SetSchema: ReadXmlFile: Cannot open file data\if\uiSchema2.xml' \
  'WndStation::Create ReadXmlFile: Cannot open file data\if\uiEditStrings.xml'; do
  grep -qF "$line" log.txt || fail "no line: $line"
done
# The console opens on back-quote and is drawn over the frame: the F12
# screenshot that shows it is $shot, and the log has its "Screen shot" line.
open_console
log_has "Screen shot" || fail "no Screen shot line"
check_pictures "screenshot pixels" '
i = img[0]
w, h = i.width, i.height
# The window client area: the frame clips it on a 1024 x 768 screen.
assert w == 1024 and 700 <= h <= 768, (w, h)
# The console background over the upper half, the game frame below it.
assert i.pixel(w // 2, 100) == (0x80, 0x80, 0xff), i.pixel(w // 2, 100)
assert i.pixel(w // 2, h - 20) != (0x80, 0x80, 0xff), i.pixel(w // 2, h - 20)
' "$shot"
quit_by_console 1
grep -q 'vidWidth="1024"' data/config.cfg && grep -q 'vidHeight="768"' data/config.cfg ||
  fail "config.cfg not saved with the requested mode"
presented() { grep "First frame presented" log.txt | sed 's/.*presented \([0-9]*\) ms.*/\1/'; }
cold=$(presented)

# The saved configuration loads again.
start_program "$exe" -console
log_has "Cannot open cfg" && fail "the saved config.cfg does not load"
warm=$(presented)
open_console
quit_by_console 1

# A start that fails (the configuration missing, empty or damaged; no
# Direct3D 8, so the launcher finds no display) ends on its own with exit
# code 2 and the log line at the cause. It shows nothing: no window of its
# own appears meanwhile (a message box would wait for ever here), and a
# damaged file stays as it is.
fails_to_start() {  # what log-line
  rm -f log.txt
  game_out=failed.out
  "$BRINE_WINE" "$exe" >"$game_out" 2>&1 </dev/null &
  game=$!
  pids+=($game)
  local deadline=$((SECONDS + 60))
  until gone "$game"; do
    find_window && fail "$1: a window titled Game appeared: the start failure shows a box"
    [ $SECONDS -lt $deadline ] || fail "$1: the program did not end within 60 s"
    sleep 0.1
  done
  exit_status_is 2 "$2"
  grep -qF "$2" log.txt || fail "$1: no log line: $2"
}
cp data/config.cfg good.cfg
# A configuration saved by an editor that puts a UTF-8 byte-order mark in
# front loads as it is; the next save writes it without the mark.
{ printf '\xef\xbb\xbf'; cat good.cfg; } >data/config.cfg
start_program "$exe" -console
log_has "Cannot open cfg" && fail "config.cfg with a byte-order mark does not load"
open_console
quit_by_console 1
[ "$(head -c 5 data/config.cfg)" = "<?xml" ] || fail "config.cfg was not saved as before: $(head -c 8 data/config.cfg | od -An -tx1)"
cp good.cfg data/config.cfg
# Nesting deep enough to run the parser past the stack is a damaged file, and
# so is a root with enough attributes to hold the parser for many minutes
# (it compares each one with all before it).
nested() { local i; for ((i = 0; i < 40000; i++)); do printf '<config>'; done; }
wide() {
  python3 -c "import sys; t = open('good.cfg').read()
sys.stdout.write(t.replace('<config', '<config' + ''.join(' a%d=\"\"' % i for i in range(200000)), 1))"
}
for kind in missing empty damaged nested wide; do
  case $kind in
    missing) rm -f data/config.cfg ;;
    empty) : > data/config.cfg ;;
    damaged) printf '<config vidWidth="1024" vid' > data/config.cfg ;;
    nested) nested >data/config.cfg ;;
    wide) wide >data/config.cfg ;;
  esac
  [ -e data/config.cfg ] && cp data/config.cfg before.cfg
  fails_to_start "$kind config.cfg" 'Cannot open cfg: data\config.cfg'
  if [ $kind = missing ]; then
    [ -e data/config.cfg ] && fail "missing config.cfg: a file was written"
  else
    cmp -s data/config.cfg before.cfg || fail "$kind config.cfg: the file was changed"
  fi
done
cp good.cfg data/config.cfg
BRINE_DLL_OVERRIDES="d3d8=" fails_to_start "no Direct3D 8" 'Cannot create d3d 8.0 object'

floor=$("$BRINE_WINE" "$bare" 2>bare.err </dev/null | tr -dc 0-9)
[ -n "$floor" ] || fail "the bare Direct3D 8 program did not present"
# The first start of a session also waits for Wine's own services; the
# second start and the bare program (run after it) are compared.
echo "start-up to first presented frame: BrineDelver $warm ms (first start of the session $cold ms)," \
  "bare Direct3D 8 $floor ms, engine overhead $((warm - floor)) ms"
finish
echo "program_test: passed"
