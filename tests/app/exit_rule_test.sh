#!/usr/bin/env bash
# The rule by which the program tests judge how the program ended
# (exit_status_is of tests/support/program_run.sh), on a probe that ends as
# the game does and then crashes after "Log end", in the places that run
# after the log closed: the Game's destructor, a static destructor, a
# thread that outlived the shutdown. Each crash must end the probe with
# exit code 3 and the last-chance filter's line in its output, and the rule
# must not take it as the quit's status 1, neither as it ended nor as the
# status 137 that Wine's server gives a process whose exit is slow on a
# loaded machine (the same crash could end so); the rule names the crash.
# Nor is 137 after Wine's own report of an unhandled exception taken. A
# probe that ends normally, or is killed with 137 after "Log end" with no
# crash (a slow exit), is taken as status 1.
#   exit_rule_test.sh EXIT_PROBE_EXE KEEPER_EXE
set -u
probe=$1 keeper=$2
. "$(dirname "${BASH_SOURCE[0]}")/../support/program_run.sh"
program_run_begin exit_rule_test "$BRINE_BUILD_DIR/tests/app/exit_rule_run" "$keeper"

# Runs the probe in MODE to its end; its exit status is $code.
# "linger" is killed once "Log end" is written, as Wine's server kills it.
run_probe() {  # mode
  rm -f log.txt
  "$BRINE_WINE" "$probe" "$1" >game.out 2>&1 </dev/null &
  game=$!
  pids+=("$game")
  if [ "$1" = linger ]; then
    wait_for 120 log_ends_now || fail "linger: no Log end"
    # wine-run.sh runs the program under timeout: its child is the process.
    kill -KILL $(ps -o pid= --ppid "$game") 2>/dev/null
  fi
  wait_for 120 gone "$game" || fail "$1: the probe did not end within 120 s"
  wait "$game"
  code=$?
}
log_ends_now() { [ "$(tail -n 1 log.txt 2>/dev/null | tr -d '\r' | cut -c10-)" = "Log end" ]; }

# Whether exit_status_is takes a program that ended with CODE, with the
# log.txt and game.out of the probe's run, as exit status STATUS: a process
# that ends with CODE stands in for the program, in a subshell whose fail
# ends only the subshell.
rule_takes() {  # status code
  (
    finish() { :; }
    (exit "$2") &
    game=$!
    exit_status_is "$1"
  ) >rule.out 2>&1
}

status=0
bad() { echo "$test_name: $*"; echo "--- output"; cat game.out; echo "--- rule"; cat rule.out; status=1; }
crash_line="crash outside the engine's crash report: exception 0xc0000005 at 0x"
# mode, its exit status, its output has the crash line, the rule takes its
# own status as 1, the rule takes 137 as 1.
while read -r mode want line own killed; do
  [ "$mode" = "#" ] && continue
  run_probe "$mode"
  log_ends_now || bad "$mode: the log does not end with Log end"
  if grep -qF "$crash_line" game.out; then has=yes; else has=no; fi
  if rule_takes 1 "$code"; then takes=yes; else takes=no; fi
  if rule_takes 1 137; then takes137=yes; else takes137=no; fi
  echo "$mode: exit status $code (want $want), crash line $has (want $line)," \
    "rule takes it: $takes (want $own), rule takes 137 after it: $takes137 (want $killed)"
  [ "$code" = "$want" ] || bad "$mode: exit status $code, not $want"
  [ "$has" = "$line" ] || bad "$mode: crash line $has, want $line"
  [ "$takes" = "$own" ] || bad "$mode: the rule takes status $code as 1: $takes, want $own"
  [ "$takes137" = "$killed" ] || bad "$mode: the rule takes 137 as 1: $takes137, want $killed"
  if [ "$line" = yes ]; then
    grep -qF "the program crashed (exit status 137): $crash_line" rule.out || bad "$mode: the rule names no crash"
  fi
done <<'CASES'
# mode     status line own killed
quit       1      no   yes yes
linger     137    no   yes yes
destructor 3      yes  no  no
static     3      yes  no  no
thread     3      yes  no  no
CASES

# A crash that meets no filter of the program gets Wine's handling: its line
# (as Wine 8 writes it here) in the output, and a debugger that does not end
# the process on this machine; Wine's server can end it as 137 later. After
# "Log end" that is no slow exit either.
echo 'wine: Unhandled page fault on write access to 0000000000000010 at address 0000000140001537 (thread 010c), starting debugger...' >game.out
log_ends_now || bad "no Log end before the case of Wine's report"
if rule_takes 1 137; then
  bad "the rule takes 137 after Wine's report of a crash as 1"
else
  echo "Wine's report of a crash: the rule takes 137 after it: no (want no)"
fi
finish
[ $status = 0 ] && echo "exit_rule_test: passed"
exit $status
