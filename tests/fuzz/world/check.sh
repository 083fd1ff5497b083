#!/usr/bin/env bash
# Builds the native game world fuzzers and runs each briefly, one after the
# other, so CI keeps them compiling and passing their seeds, after the
# native check of the rule extremes
# (tests/fuzz/run.sh world runs them for long).
#   check.sh <output folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?output folder}
build=$(dirname "$out")
bash "$here/build.sh" "$out" "$build/third_party/tinyxml" >/dev/null
"$out/rule_extremes_check"
for target in fuzz_level fuzz_rules fuzz_entities fuzz_foes fuzz_play; do
  BRINE_FUZZ_NO_BUILD=1 bash "$here/../run.sh" "world:$target" 10 "$build"
done
