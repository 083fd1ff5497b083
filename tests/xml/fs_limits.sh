#!/usr/bin/env bash
# Runs the WriteXmlFile cases that need a full and a read-only file system:
# two small tmpfs mounts (needs root and mount rights; exits 77, skipped,
# without them). Usage: fs_limits.sh <xml_tests.exe>
set -u
exe=${1:?test program}
base=$(mktemp -d "${BRINE_BUILD_DIR:-/tmp}/xml_mounts.XXXXXX")
full=$base/full
ro=$base/ro
mkdir -p "$full" "$ro"
cleanup() {
  umount "$full" 2>/dev/null
  umount "$ro" 2>/dev/null
  rm -rf "$base"
}
trap cleanup EXIT
if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=64k tmpfs "$full" 2>/dev/null; then
  echo "cannot mount a tmpfs here: skipped"
  exit 77
fi
printf 'old contents' >"$full/config.cfg"
# Fill what is left; dd stops with "No space left on device".
dd if=/dev/zero of="$full/filler" bs=1k count=1024 2>/dev/null
mount -t tmpfs -o size=64k tmpfs "$ro" || exit 1
printf 'old contents' >"$ro/config.cfg"
mount -o remount,ro "$ro" || exit 1

windows() { printf 'Z:%s' "$1" | tr / '\\'; }
out=$(BRINE_XML_FULL_DIR=$(windows "$full") BRINE_XML_READONLY_DIR=$(windows "$ro") \
  "$BRINE_WINE" "$exe" '--gtest_filter=XmlFiles.FullFileSystem*:XmlFiles.ReadOnlyFileSystem*' 2>&1)
rc=$?
echo "$out"
[ $rc = 0 ] || exit 1
# Both cases must have run, not skipped.
echo "$out" | grep -q '^\[  PASSED  \] 2 tests' || { echo "the cases did not run"; exit 1; }
[ "$(cat "$full/config.cfg")" = "old contents" ] || { echo "full: old file changed"; exit 1; }
exit 0
