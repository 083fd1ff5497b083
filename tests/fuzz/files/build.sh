#!/usr/bin/env bash
# Builds the native fuzzers of the pack and tagged-file decoders with clang,
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
#   build.sh [output folder]   (default: $BRINE_BUILD_DIR/fuzz_files)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
out=${1:-${BRINE_BUILD_DIR:?build folder}/fuzz_files}
mkdir -p "$out"
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$top/engine/files" -I"$top/include/core" -Wall -Wextra)
build() {
  local name=$1; shift
  clang++ "${flags[@]}" "$here/$name.cpp" "$@" -lz -o "$out/$name"
}
build fuzz_pack_directory "$top/engine/files/packformat.cpp" "$top/tests/support/native_services.cpp"
build fuzz_pack_entry "$top/engine/files/packformat.cpp" "$top/tests/support/native_services.cpp"
build fuzz_tagged_directory "$top/engine/files/taggedformat.cpp"
echo "fuzzers built in $out"
