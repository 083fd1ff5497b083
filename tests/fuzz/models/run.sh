#!/usr/bin/env bash
# Runs both model fuzzers for the given number of seconds (default 60) side
# by side on a corpus seeded from seeds.py, and prints each one's execution
# count. Findings (crash-*, leak-*) land in the corpus folder.
#   run.sh [seconds] [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-60}
build=${2:-${BRINE_BUILD_DIR:-$here/../../../build}}
out="$build/fuzz_models"
bash "$here/build.sh" "$out"
corpus="$out/corpus"
python3 "$here/seeds.py" "$corpus"
pids=()
for target in fuzz_sam fuzz_psys; do
  ( cd "$corpus" && "$out/$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
      -artifact_prefix="$corpus/$target-" "$corpus/$target" >"$out/$target.log" 2>&1 ) &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
for target in fuzz_sam fuzz_psys; do
  line=$(grep -E "^Done [0-9]+ runs" "$out/$target.log" || true)
  echo "$target: ${line:-no summary (see $out/$target.log)}"
done
exit $status
