#!/usr/bin/env bash
# apt_waiting (tools/aptlock.sh) against a stand-in for apt-get that fails
# on a held lock a given number of times, or with another error.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/aptlock.sh"
SUDO=""
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "apt_lock_test: $*"; failed=1; }

# fake_apt LOCKED_CALLS MESSAGE: fails LOCKED_CALLS times with MESSAGE on
# stderr and status 100, then succeeds; counts its calls in $work/calls.
# Like apt, it translates its messages unless LC_ALL is C: under the German
# locale the test sets, a lock message it prints comes in German.
cat >"$work/fake_apt" <<'FAKE'
#!/usr/bin/env bash
n=$(($(cat "$CALLS" 2>/dev/null || echo 0) + 1))
echo $n >"$CALLS"
if [ $n -le "$1" ]; then
  if [ "${LC_ALL:-}" != C ] && [ "${LANGUAGE:-}" = de ]; then
    echo "E: Sperre /var/lib/apt/lists/lock konnte nicht erlangt werden" >&2
  else
    echo "$2" >&2
  fi
  exit 100
fi
echo "fake apt: done"
FAKE
chmod +x "$work/fake_apt"
export CALLS=$work/calls
export LANGUAGE=de LANG=de_DE.UTF-8

held='E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)'
frontend='E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?'
denied='E: Could not open lock file /var/lib/dpkg/lock-frontend - open (13: Permission denied)'
#  locked calls | message    | lock seconds | status | calls
cases=(
  "0|$held|900|0|1"
  "1|$held|900|0|2"
  "1|$frontend|900|0|2"
  "9|$denied|900|100|1"
  "9|$held|0|100|1"
)
for c in "${cases[@]}"; do
  IFS='|' read -r locked message seconds want_status want_calls <<<"$c"
  rm -f "$CALLS"
  status=0
  BRINE_APT_LOCK_SECONDS=$seconds apt_waiting "$work/fake_apt" "$locked" "$message" >"$work/out" 2>&1 || status=$?
  calls=$(cat "$CALLS")
  [ "$status" = "$want_status" ] && [ "$calls" = "$want_calls" ] ||
    fail "$message, $locked locked calls, $seconds s: status $status after $calls calls, expected $want_status after $want_calls; output: $(tr '\n' '|' <"$work/out")"
  grep -qF "$message" "$work/out" || [ "$locked" = 0 ] || fail "the command's own error was not shown: $(tr '\n' '|' <"$work/out")"
done
grep -q "held apt's lock for 0 s" "$work/out" || fail "a lock held past the deadline was not named: $(tr '\n' '|' <"$work/out")"

# The command does not inherit the set-up's lock descriptor.
exec 9>"$work/lock"
cat >"$work/fd_apt" <<'FAKE'
#!/usr/bin/env bash
[ -e /proc/self/fd/9 ] && exit 7
exit 0
FAKE
chmod +x "$work/fd_apt"
apt_waiting "$work/fd_apt" || fail "the command inherited descriptor 9 (status $?)"

[ $failed = 0 ] && echo "apt_lock_test: passed"
exit $failed
