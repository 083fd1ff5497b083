#!/usr/bin/env bash
# Runs ctest in BUILD with ARGS within the time the whole run has left, so
# that a hanging test cannot use up the time of the run that called it (CI
# gives .ci/run 90 minutes, set-up and build included).
#   run-ctest.sh BUILD [ARGS...]
# BRINE_RUN_START: when the run began (seconds since 1970; default now).
# BRINE_RUN_BUDGET: the seconds the run may take from then (5100: 85 min).
# BRINE_RUN_CLEANUP_SECONDS: kept back at the end for the clean-up (120).
# ctest's --stop-time ends the test running at that moment as a timeout
# and starts no more; it names neither the tests it did not start nor runs
# the fixtures' clean-up tests. This script does both: one line names every
# test not run, the fixtures' clean-up tests among them run, and the status
# is non-zero. With no time left, no test starts (and nothing to clean up).
# The same holds when ctest stops early for another reason (a failure with
# --stop-on-failure): the line then gives ctest's status instead. A listing
# of the selected tests that fails fails the run, with a line, before any
# test starts. Test names are taken as text, never as patterns.
set -uo pipefail
build=$1
shift
start=${BRINE_RUN_START:-$(date +%s)}
budget=${BRINE_RUN_BUDGET:-5100}
keep=${BRINE_RUN_CLEANUP_SECONDS:-120}
cd "$build" || exit 1

# The names of the tests that ARGS select (fixtures included), one a line;
# with --cleanup only those that clean up a fixture.
selected() {  # [--cleanup] ARGS...
  local only=all
  [ "${1:-}" = --cleanup ] && { only=cleanup; shift; }
  ctest --show-only=json-v1 "$@" | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    names = [p["name"] for p in test.get("properties", [])]
    if sys.argv[1] == "all" or "FIXTURES_CLEANUP" in names:
        print(test["name"])
' "$only"
}

# Sets the array listed to selected's lines; a listing that fails ends the
# run.
list_tests() {  # [--cleanup] ARGS...
  local text
  text=$(selected "$@")
  local got=$?
  if [ $got != 0 ]; then
    echo "run-ctest.sh: listing the tests failed (ctest --show-only=json-v1 or python3, status $got): no test run"
    exit 1
  fi
  listed=()
  [ -z "$text" ] || mapfile -t listed <<<"$text"
}

# The regular expression (ctest's) that matches exactly the names given.
exact_pattern() {  # NAMES...
  local pattern="" name
  for name in "$@"; do
    pattern+="${pattern:+|}$(printf '%s' "$name" | sed 's/[][\\.^$*+?(){}|]/\\&/g')"
  done
  printf '^(%s)$' "$pattern"
}

list_tests "$@"
planned=("${listed[@]}")
stop=$((start + budget - keep))
now=$(date +%s)
log=$build/Testing/run-ctest.log
mkdir -p "$build/Testing"
: >"$log"
status=0 started=0
if [ "$now" -lt "$stop" ]; then
  started=1
  # A time of day (local, as ctest reads it): one that is already past
  # today would be taken for tomorrow's, hence the check above.
  ctest --stop-time "$(date -d "@$stop" +%H:%M:%S)" --output-log "$log" "$@"
  status=$?
fi
# A test that ran has its result line "N/M Test #K: NAME ....": what follows
# "Test #K: " begins with its name and a space.
mapfile -t ended < <(sed -nE 's/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: //p' "$log")
ran() {  # NAME
  local line
  for line in "${ended[@]}"; do
    [[ $line == "$1 "* ]] && return 0
  done
  return 1
}
not_run=()
for name in "${planned[@]}"; do
  ran "$name" || not_run+=("$name")
done
[ ${#not_run[@]} = 0 ] && exit $status

if [ $started = 0 ] || [ "$(date +%s)" -ge "$stop" ]; then
  echo "run-ctest.sh: the time for tests ran out at $(date -d "@$stop" +%H:%M:%S) ($budget s after the run began" \
    "at $(date -d "@$start" +%H:%M:%S), less $keep s for the clean-up); ${#not_run[@]} tests not run: ${not_run[*]}"
else
  echo "run-ctest.sh: ctest ended with status $status before running ${#not_run[@]} tests: ${not_run[*]}"
fi
[ $started = 1 ] || exit 1
list_tests --cleanup "$@"
left=()
for name in "${listed[@]}"; do
  printf '%s\n' "${not_run[@]}" | grep -qxF -- "$name" && left+=("$name")
done
[ ${#left[@]} != 0 ] && ctest -R "$(exact_pattern "${left[@]}")" --timeout "$keep"
exit 1
