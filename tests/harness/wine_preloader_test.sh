#!/usr/bin/env bash
# A program started by wine-run.sh runs in Wine's preloader. The preloader
# holds the addresses Wine needs (the shared user data page at 0x7ffe0000
# among them) before Linux maps anything. Without it the loader's heap,
# placed at random within a gigabyte above the loader, now and then covers
# that page, and the program ends at its start with "failed to map the
# shared user data" (seen once in a full test run).
#   wine_preloader_test.sh
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work="$BRINE_BUILD_DIR/tests/harness/preloader"
rm -rf "$work"
mkdir -p "$work"
mkfifo "$work/in"
fail() { echo "wine_preloader_test: $*"; cat "$work/out" 2>/dev/null; exit 1; }

# cmd.exe waits on its input, which stays open until the check is done.
BRINE_TIMEOUT=300 bash "$here/wine-run.sh" cmd.exe <"$work/in" >"$work/out" 2>&1 &
runner=$!
exec 7>"$work/in"
finish() { exec 7>&-; wait "$runner" 2>/dev/null; }
trap finish EXIT

# The Wine process is the one child of timeout once wine-run.sh has exec'd
# it (before that, the child is the shell that reads wine-env.sh's lines):
# start.exe, which opens the console for cmd.exe. The check waits, up to
# 120 s, until it has mapped kernel32.dll, long after the loader's own start.
pid=""
for _ in $(seq 1 1200); do
  kill -0 "$runner" 2>/dev/null || fail "the program ended before the check"
  pid=$(pgrep -P "$runner" | head -n 1)
  [ -n "$pid" ] && grep -q 'kernel32\.dll' "/proc/$pid/maps" 2>/dev/null && break
  sleep 0.1
done
grep -q 'kernel32\.dll' "/proc/$pid/maps" 2>/dev/null || fail "no Wine process mapped kernel32.dll within 120 s"
exe=$(readlink "/proc/$pid/exe")
echo "wine_preloader_test: the Wine process runs $exe"
case "$exe" in
  */wine64-preloader*) ;;
  *) fail "Wine runs without its preloader (Debian's package wine64-preloader)" ;;
esac
grep -q '^7ffe0000-' "/proc/$pid/maps" || fail "the shared user data page is not at 0x7ffe0000"
echo exit >&7
echo "wine_preloader_test: passed"
