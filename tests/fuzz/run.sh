#!/usr/bin/env bash
# Builds one folder's native fuzzers and runs them for the given number of
# seconds (default 600), all of the folder's runs at the same time or only
# the one named, each on its own corpus; prints each run's libFuzzer summary
# line. Findings (crash-*, leak-*, timeout-*) land in the corpus folders.
#   run.sh <folder>[:<run>] [seconds] [build folder]
# <folder> is a folder of tests/fuzz (bass16, console, d3dx8, files, fmod3,
# game, models, world, xml, ...); its fuzz.sh names the runs and says how
# to build them and seed their corpora:
#   FUZZ_RUNS         the runs, by name
#   FUZZ_MAX_LEN      the largest input (bytes)
# and, where the defaults do not fit:
#   fuzz_build <out> <build folder>   builds every fuzzer into <out>
#                                     (default: the folder's build.sh <out>)
#   fuzz_binary <run>                 prints the fuzzer a run uses (default: the run's name)
#   fuzz_corpus <run> <out> <top>     seeds the run's corpus and prints its folder
#                                     (default: the folder's seeds.py writes <out>/corpus/<run>)
#   FUZZ_ENV, FUZZ_FLAGS              environment and libFuzzer flags of every run
# With BRINE_FUZZ_NO_BUILD set, fuzzers already built are not built again.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
spec=${1:?usage: run.sh <folder>[:<run>] [seconds] [build folder]}
folder=${spec%%:*}
only=${spec#"$folder"}
only=${only#:}
seconds=${2:-600}
build=${3:-${BRINE_BUILD_DIR:-$top/build}}
[ -f "$here/$folder/fuzz.sh" ] || { echo "run.sh: no fuzzers in tests/fuzz/$folder" >&2; exit 2; }
mkdir -p "$build"
# The runs start in their corpus folders: every path below is absolute.
build=$(cd "$build" && pwd)
fdir="$here/$folder"
FUZZ_ENV=()
FUZZ_FLAGS=()
fuzz_build() { bash "$fdir/build.sh" "$1"; }
fuzz_binary() { echo "$1"; }
fuzz_corpus() {
  python3 "$fdir/seeds.py" "$2/corpus" >&2
  echo "$2/corpus/$1"
}
# shellcheck source=/dev/null
. "$fdir/fuzz.sh"
out="$build/fuzz_$folder"

runs=("${FUZZ_RUNS[@]}")
if [ -n "$only" ]; then
  case " ${FUZZ_RUNS[*]} " in
    *" $only "*) runs=("$only") ;;
    *) echo "run.sh: $folder has no run $only (runs: ${FUZZ_RUNS[*]})" >&2; exit 2 ;;
  esac
fi

built=1
for run in "${runs[@]}"; do
  [ -x "$out/$(fuzz_binary "$run")" ] || built=0
done
if [ -z "${BRINE_FUZZ_NO_BUILD:-}" ] || [ "$built" = 0 ]; then
  fuzz_build "$out" "$build" >/dev/null
fi

pids=()
for run in "${runs[@]}"; do
  corpus=$(fuzz_corpus "$run" "$out" "$top")
  ( cd "$corpus" && env "${FUZZ_ENV[@]}" "$out/$(fuzz_binary "$run")" -max_total_time="$seconds" \
      -max_len="$FUZZ_MAX_LEN" -rss_limit_mb=2048 "${FUZZ_FLAGS[@]}" -artifact_prefix="$corpus/$run-" \
      "$corpus" >"$out/$run.log" 2>&1 ) &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
for run in "${runs[@]}"; do
  line=$(grep -aE "^Done [0-9]+ runs" "$out/$run.log" || true)
  echo "$run: ${line:-no summary (see $out/$run.log)}"
done
exit $status
