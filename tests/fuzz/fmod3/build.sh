#!/usr/bin/env bash
# Builds the native fuzzer of the FSOUND stand-in's WAV decoder and mixer
# with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer:
# the stand-in's PCM core alone (standins/fmod3, the library fmod3_pcm),
# nothing of the game or the engine.
#   build.sh [output folder]   (default: $BRINE_BUILD_DIR/fuzz_fmod3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
out=${1:-${BRINE_BUILD_DIR:?build folder}/fuzz_fmod3}
src=$top/standins/fmod3
mkdir -p "$out"
san=(-g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
clang++ -std=c++17 "${san[@]}" -Wall -Wextra -I"$src/include" "$here/fuzz_wav.cpp" "$src/wav.cpp" "$src/mixer.cpp" \
  -o "$out/fuzz_wav"
echo "fuzzer built: $out/fuzz_wav"
