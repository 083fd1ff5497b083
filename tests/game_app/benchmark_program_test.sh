#!/usr/bin/env bash
# The console command "benchmark" typed over the main menu (BrineDelver.exe
# started with "-console") takes the device over for its twelve
# measurements and presents frames of its own. Afterwards the menu must be
# drawn as it was before: the same title picture, menu items and corner
# label with their textures, not flat rectangles in one colour that states
# left over from the benchmark would make of every 2-D picture.
# While the benchmark holds the main loop, no message leaves the window's
# queue: the keys of a console line typed meanwhile come in one pass of the
# message pump when it ends, each release right after its press, and all
# of them must reach the console, in order ("/con_Dump typed" writes the
# file "typed").
#   benchmark_program_test.sh BRINEDELVER_EXE KEEPER_EXE PRESS_DIALOG_EXE
set -u
exe=$1 keeper=$2 press=$3
. "$(dirname "${BASH_SOURCE[0]}")/../support/program_run.sh"
program_run_begin benchmark_program_test "$BRINE_BUILD_DIR/tests/game_app/benchmark_program_run" "$keeper" with-data
extra_keys="b e n c h m a r k o D p y d minus"

# The title picture at the top stands still (the scene behind the menu
# moves, the menu's items sway and grow): the same pixels on two pictures,
# within a small share. The label in the lower right corner is translucent
# over the moving scene: its letters keep the spread of its luminance.
# Drawn flat, both lose their detail.
PICTURES='
r = (270, 0, 754, 70)
changed = difference(img[0], img[1], *r)
s0, s1 = stats(img[0], *r)["std"], stats(img[1], *r)["std"]
print("title picture: %.3f of its pixels changed, luminance spread %.1f and %.1f" % (changed, s0, s1))
assert s1 >= 20 and changed <= 0.05, "title picture"
r = (790, 745, 1010, 766)
s0, s1 = stats(img[0], *r)["std"], stats(img[1], *r)["std"]
print("corner label: luminance spread %.1f and %.1f" % (s0, s1))
assert s1 >= 20 and s0 >= 0.7 * s1, "corner label"
'
# The main menu's six rows, New Game selected, on img[0] as on img[1],
# each row with about as many pixels of text (the items sway and grow; a
# flat rectangle has no text pixels).
MENU_AS_BEFORE="$PICTURES"'
rows0, rows1 = menu_rows(img[0]), menu_rows(img[1])
print("menu rows", menu_selection(img[0]), "and", menu_selection(img[1]))
assert menu_selection(img[0]) == (6, 0) and menu_selection(img[1]) == (6, 0)
for r0, r1 in zip(rows0, rows1):
    n0, n1 = r0[2] + r0[3], r1[2] + r1[3]
    print("row at %d: %d and %d text pixels" % (r1[0], n0, n1))
    assert 0.5 * n1 <= n0 <= 2 * n1, r1
'

# Screenshots until two in a row show the main menu with the same still
# pictures (the page has faded in); the second is the picture to compare
# with, kept as before.tga.
await_settled_menu() {
  local deadline=$((SECONDS + 180)) last=
  while [ $SECONDS -lt $deadline ]; do
    screenshot || fail "F12 wrote no screenshot"
    if [ -n "$last" ] && run_picture_code "$MENU_AS_BEFORE" "$shot" "$last" >menu.txt 2>&1; then
      cp "$shot" before.tga
      return 0
    fi
    cp "$shot" last.tga
    last=last.tga
    sleep 0.3
  done
  cat menu.txt
  fail "the main menu did not settle on the screen"
}

# "/benchmark" on the console's line, typed again until the benchmark's
# first line is in the log (six minutes at most), then a wait for its last
# line. The program draws nothing else while it runs, and keys typed
# meanwhile wait for its end: after each Return a try gives a late line
# 15 s to start, so that the benchmark never runs twice.
# Between the two, the line "/con_Dump typed" is typed once, with no
# retry: it must run when the benchmark has ended, exactly as typed (the
# dump's last text is the line that wrote it, so a key lost or repeated
# either writes no file "typed" or shows in that line). The benchmark runs
# about 25 s on an idle machine and longer on a loaded one, the line takes
# about 2 s; a benchmark that ended before its Return was sent leaves the
# keys unchecked, and the test fails.
run_benchmark() {
  console_command_until benchmark 360 30 15 log_has "Fillrate (" || fail "/benchmark did not start the benchmark"
  type_text /con_Dump\ typed
  key Return
  ! log_has "tex on (texgen)" ||
    fail "the benchmark ended before the line typed during it was sent: the keys typed during it are not checked"
  wait_for 300 log_has "tex on (texgen)" || fail "the benchmark did not print its last line"
  if ! wait_for 60 test -s typed; then
    console_command_until "con_Dump shown" 60 20 0 test -s shown
    fail "the keys typed while the benchmark ran did not reach the console; its last lines: $(tail -n 3 shown 2>/dev/null | tr -d '\r' | tr '\n' '|')"
  fi
  local got
  got=$(tr -d '\r' <typed | sed '/^ *$/d' | tail -n 1)
  [ "$got" = "/con_Dump typed" ] ||
    fail "the line typed while the benchmark ran reached the console as \"$got\", not \"/con_Dump typed\""
  echo "$test_name: the line typed while the benchmark ran reached the console as typed"
}

start_program "$exe" -console
await_settled_menu
open_console
run_benchmark
close_console
# The console slides away and the items grow back: screenshots until the
# menu is as before, for two minutes.
await_screen "after /benchmark the menu is not drawn as before it" 120 after.txt "
img.append(load('before.tga'))
$MENU_AS_BEFORE"
[ "$(grep -c "Fillrate (" log.txt)" = 1 ] || fail "the benchmark ran more than once"
open_console
quit_by_console 1
finish
echo "benchmark_program_test: passed"
