#!/usr/bin/env bash
# Builds the native fuzzers of the SAM and particle-system decoders with
# clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
#   build.sh [output folder]   (default: $BRINE_BUILD_DIR/fuzz_models)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
out=${1:-${BRINE_BUILD_DIR:?build folder}/fuzz_models}
mkdir -p "$out"
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$top/engine/render" -I"$top/include/render" -I"$top/include/core" -Wall -Wextra)
clang++ "${flags[@]}" "$here/fuzz_sam.cpp" "$top/engine/render/samformat.cpp" -o "$out/fuzz_sam"
clang++ "${flags[@]}" "$here/fuzz_psys.cpp" "$top/engine/render/psysformat.cpp" -o "$out/fuzz_psys"
echo "fuzzers built in $out"
