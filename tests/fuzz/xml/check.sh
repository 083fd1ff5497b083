#!/usr/bin/env bash
# Builds the native XML programs and runs the ownership check under
# AddressSanitizer / LeakSanitizer (the fuzzer itself runs through tests/fuzz/run.sh xml).
#   check.sh <output folder> [prepared tinyxml folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?output folder}
bash "$here/build.sh" "$out" "${2:-}"
"$out/xml_ownership"
