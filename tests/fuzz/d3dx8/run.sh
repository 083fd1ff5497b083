#!/usr/bin/env bash
# Runs both fuzzers for the given number of seconds (default 60) on a corpus
# seeded with a few image files and patterns, and prints each one's
# execution count. Findings (crash-*, leak-*) land in the corpus folder.
#   run.sh [seconds] [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-60}
build=${2:-${BRINE_BUILD_DIR:-$here/../../../build}}
out="$build/fuzz_d3dx8"
bash "$here/build.sh" "$out"
corpus="$out/corpus"
python3 "$here/seeds.py" "$corpus"
pids=()
for target in fuzz_image fuzz_animated; do
  ( cd "$corpus" && "$out/$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
      -artifact_prefix="$corpus/$target-" "$corpus/$target" >"$out/$target.log" 2>&1 ) &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
for target in fuzz_image fuzz_animated; do
  line=$(grep -E "^Done [0-9]+ runs" "$out/$target.log" || true)
  echo "$target: ${line:-no summary (see $out/$target.log)}"
done
exit $status
