#!/usr/bin/env bash
# Runs each fuzzer of the BASS stand-in for the given number of seconds
# (default 60) at the same time, on corpora seeded by the seed writer, and
# prints each one's execution count. Findings land in the corpus folders.
#   run.sh [seconds] [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-60}
build=${2:-${BRINE_BUILD_DIR:-$here/../../../build}}
out="$build/fuzz_bass16"
bash "$here/build.sh" "$out"
mkdir -p "$out/corpus/sample_wav" "$out/corpus/sample_ogg" "$out/corpus/music"
"$out/seeds" "$out/corpus/sample_wav" "$out/corpus/music"
mv -f "$out/corpus/sample_wav/header.ogg" "$out/corpus/sample_ogg/" 2>/dev/null || true
# Two runs of the sample fuzzer: one seeded with WAV files, one with Ogg.
run() {
  local name=$1 target=$2 corpus=$3
  # A failed allocation returns NULL as on Windows (stb_vorbis checks it);
  # an input that runs 10 s counts as a hang.
  ( cd "$corpus" && ASAN_OPTIONS=allocator_may_return_null=1 \
      "$out/$target" -max_total_time="$seconds" -timeout=10 -max_len=65536 -rss_limit_mb=2048 \
      -artifact_prefix="$corpus/$name-" "$corpus" >"$out/$name.log" 2>&1 )
}
pids=()
run wav fuzz_sample "$out/corpus/sample_wav" & pids+=($!)
run ogg fuzz_sample "$out/corpus/sample_ogg" & pids+=($!)
run mod fuzz_music "$out/corpus/music" & pids+=($!)
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
for name in wav ogg mod; do
  line=$(grep -E "^Done [0-9]+ runs" "$out/$name.log" || true)
  echo "$name: ${line:-no summary (see $out/$name.log)}"
done
exit $status
