# Package steps of tools/setup.sh that wait for the package system's locks.
# Sourced; needs SUDO (empty or "sudo").
#
# apt_waiting COMMAND...: runs COMMAND (apt-get update, install or source)
# and, while it fails because another package tool holds one of apt's or
# dpkg's locks (a machine's unattended upgrades at boot, another clone's
# set-up), runs it again once the lock is free, polling every 5 s, for
# BRINE_APT_LOCK_SECONDS (900) at most. Any other failure ends it at once
# with the command's status.
# The commands do not inherit descriptor 9, set-up's own lock, and run
# under LC_ALL=C: apt translates its messages, and the lock messages are
# recognised by their English text.
apt_waiting() {
  local deadline=$((SECONDS + ${BRINE_APT_LOCK_SECONDS:-900})) err status
  err=$(mktemp)
  while :; do
    status=0
    $SUDO env LC_ALL=C "$@" 2>"$err" 9>&- || status=$?
    cat "$err" >&2
    if [ $status = 0 ] || ! grep -qE 'Could not get lock|is another process using it' "$err"; then
      rm -f "$err"
      return $status
    fi
    if [ $SECONDS -ge $deadline ]; then
      echo "setup: another package tool held apt's lock for ${BRINE_APT_LOCK_SECONDS:-900} s: $*" >&2
      rm -f "$err"
      return $status
    fi
    echo "setup: another package tool holds apt's lock; waiting for it" >&2
    sleep 5
  done
}
