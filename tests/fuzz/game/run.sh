#!/usr/bin/env bash
# Builds the controls fuzzer and runs it for the given number of seconds
# (default 600) on a few seeds; prints libFuzzer's summary line. Findings
# (crash-*, leak-*) land in the output folder.
#   run.sh [seconds] [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
seconds=${1:-600}
build=${2:-${BRINE_BUILD_DIR:-$top/build}}
out="$build/fuzz_game"
[ -x "$out/fuzz_controls" ] && [ -n "${BRINE_FUZZ_NO_BUILD:-}" ] || bash "$here/build.sh" "$out" >/dev/null
corpus="$out/corpus_fuzz_controls"
mkdir -p "$corpus"
printf '\001\000\310\000\000\071\001\310\001\071Ann|1200' >"$corpus/seed1"
printf '\000\003\052\000\003\066\002\052\004\000\007\100kelp' >"$corpus/seed2"
status=0
"$out/fuzz_controls" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
  -artifact_prefix="$out/fuzz_controls-" "$corpus" >"$out/fuzz_controls.log" 2>&1 || status=$?
line=$(grep -aE "^Done [0-9]+ runs" "$out/fuzz_controls.log" || true)
echo "fuzz_controls: ${line:-no summary (see $out/fuzz_controls.log)}"
exit $status
