#!/usr/bin/env bash
# Builds the WAV decoder's fuzzer and runs it briefly, so CI keeps it
# compiling and passing its seeds (tests/fuzz/run.sh fmod3 runs it for long).
#   check.sh <output folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?output folder}
bash "$here/build.sh" "$out" >/dev/null
BRINE_FUZZ_NO_BUILD=1 bash "$here/../run.sh" fmod3 10 "$(dirname "$out")"
