#!/usr/bin/env bash
# The test run's wineserver is the persistent one that wine-env.sh starts,
# even when another server of the prefix still runs: one that ends a few
# seconds after its last program, as the build's data step leaves one. Such
# a server kept the lock, the persistent one ended at once, and the test
# programs then ran with servers that ended after each of them.
#   wine_server_test.sh
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
env_dir="$BRINE_BUILD_DIR/tests/harness/server_env"
prefix="$env_dir/wine-state/prefix"
server=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
fail() { echo "wine_server_test: $*"; WINEPREFIX=$prefix "$server" -k 2>/dev/null; exit 1; }

# prefix_server: the pid of the server process of the test prefix.
prefix_server() {
  local p
  for p in $(pgrep wineserver); do
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$prefix" && echo "$p"
  done
}
# wait_listening PID: within 60 s, PID's server socket exists.
wait_listening() {
  for _ in $(seq 1 600); do
    [ -S "/proc/$1/cwd/socket" ] && return 0
    sleep 0.1
  done
  return 1
}

rm -rf "$env_dir"
mkdir -p "$prefix"
# The server needs only the prefix's folder; nothing here starts a program.
touch "$prefix/.brine-ready"
WINEPREFIX=$prefix setsid "$server" -f -p30 >/dev/null 2>&1 </dev/null &
other=$!
wait_listening "$other" || fail "the other server did not start"

bash "$here/wine-env.sh" server "$env_dir" || fail "wine-env.sh server failed"
pids=$(prefix_server)
[ "$(wc -w <<<"$pids")" = 1 ] || fail "want one server of the prefix, found: ${pids:-none}"
args=$(tr '\0' ' ' <"/proc/$pids/cmdline")
echo "wine_server_test: the server of the prefix: $args"
[ "$pids" != "$other" ] || fail "the server that ends by itself still serves the prefix"
kill -0 "$other" 2>/dev/null && fail "the server that ends by itself still runs"
[[ "$args" == *" -p " ]] || fail "the server is not the persistent one"
WINEPREFIX=$prefix "$server" -k 2>/dev/null
echo "wine_server_test: passed"
