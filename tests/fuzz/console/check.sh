#!/usr/bin/env bash
# Builds the configuration and XmlIni fuzzers and runs each briefly, one
# after the other, so CI keeps them compiling and passing their seeds
# (tests/fuzz/run.sh console runs them for long).
#   check.sh <output folder> [prepared tinyxml folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?output folder}
bash "$here/build.sh" "$out" "${2:-}" >/dev/null
for target in fuzz_config fuzz_xmlini; do
  BRINE_FUZZ_NO_BUILD=1 bash "$here/../run.sh" "console:$target" 10 "$(dirname "$out")"
done
