#!/usr/bin/env bash
# Builds the native fuzzers of the BASS stand-in's loaders (samples: WAV and
# Ogg Vorbis; music: libxmp) with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and the seed writer.
#   build.sh [output folder]   (default: $BRINE_BUILD_DIR/fuzz_bass16)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
out=${1:-${BRINE_BUILD_DIR:?build folder}/fuzz_bass16}
. "$top/tools/paths.sh"
mkdir -p "$out"
src=$top/standins/bass16
san=(-g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
# libxmp with the sanitizers, once per output folder.
if [ ! -f "$out/libxmp/lib/libxmp.a" ]; then
  xmp=$(ls -d "$BRINE_THIRD_PARTY"/libxmp-*/ | sort | tail -n 1)
  bash "$top/tools/build-libxmp.sh" "$xmp" "$out/libxmp" \
    "clang -g -O1 -fsanitize=fuzzer-no-link,address,undefined" native
fi
clang -c "${san[@]}" -fsanitize=fuzzer-no-link -w -isystem /usr/include/stb -I"$src" \
  "$src/vorbis.c" -o "$out/vorbis.o"
clang++ -std=c++17 "${san[@]}" -Wall -Wextra -I"$src" "$here/fuzz_sample.cpp" "$src/decode.cpp" \
  "$out/vorbis.o" -o "$out/fuzz_sample"
clang++ -std=c++17 "${san[@]}" -Wall -Wextra -I"$src" -I"$out/libxmp/include" "$here/fuzz_music.cpp" \
  "$src/music.cpp" "$out/libxmp/lib/libxmp.a" -lm -o "$out/fuzz_music"
clang++ -std=c++17 -O1 -I"$top/tests/support" "$here/seeds.cpp" -o "$out/seeds"
echo "fuzzers built in $out"
