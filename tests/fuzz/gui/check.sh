#!/usr/bin/env bash
# Builds the object-tree fuzzer and runs it briefly, so CI keeps it
# compiling and passing its seeds (tests/fuzz/run.sh gui runs it for long).
#   check.sh <output folder> [prepared tinyxml folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?output folder}
bash "$here/build.sh" "$out" "${2:-}" >/dev/null
BRINE_FUZZ_NO_BUILD=1 bash "$here/../run.sh" gui 10 "$(dirname "$out")"
