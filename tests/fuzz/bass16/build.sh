#!/usr/bin/env bash
# Builds the native fuzzers of the BASS stand-in's loaders (samples: WAV and
# Ogg Vorbis through libvorbis; music: libxmp) with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, the native check of the
# music loader (music_check) and the seed writer.
#   build.sh [output folder]   (default: $BRINE_BUILD_DIR/fuzz_bass16)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
out=${1:-${BRINE_BUILD_DIR:?build folder}/fuzz_bass16}
. "$top/tools/paths.sh"
mkdir -p "$out"
src=$top/standins/bass16
san=(-g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
# libxmp with the sanitizers, its UBSan findings fatal as ours are (but for
# the checks libxmp-ubsan.ignore names), built again when its patches,
# its build script or these flags change.
xmp_cc="clang -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
xmp_cc+=" -fsanitize-ignorelist=$here/libxmp-ubsan.ignore"
xmp_stamp=$(cat "$top/tools/build-libxmp.sh" "$top"/tools/libxmp-patches/*.patch "$here/libxmp-ubsan.ignore" \
  <(echo "$xmp_cc") | sha256sum)
if [ ! -f "$out/libxmp/lib/libxmp.a" ] || [ "$(cat "$out/libxmp/stamp" 2>/dev/null)" != "$xmp_stamp" ]; then
  xmp=$(ls -d "$BRINE_THIRD_PARTY"/libxmp-*/ | sort | tail -n 1)
  rm -f "$out/libxmp/stamp"
  bash "$top/tools/build-libxmp.sh" "$xmp" "$out/libxmp" "$xmp_cc" native
  echo "$xmp_stamp" >"$out/libxmp/stamp"
fi
# libogg and libvorbis with the sanitizers, once per output folder. Their
# undefined behaviour stops the run like the layer's, except two kinds
# their bit readers and Huffman tables show on every file oggenc writes: a
# left shift of a positive int into its sign bit, and a zero offset added
# to a null pointer (an empty buffer).
vorbis=$out/vorbis
if [ ! -f "$vorbis/lib/libvorbisfile.a" ]; then
  bash "$top/tools/build-vorbis.sh" "$(ls -d "$BRINE_THIRD_PARTY"/libogg-*/ | sort | tail -n 1)" \
    "$(ls -d "$BRINE_THIRD_PARTY"/libvorbis-*/ | sort | tail -n 1)" "$vorbis" \
    "clang -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined \
      -fno-sanitize=shift-base,pointer-overflow" native
fi
clang -c "${san[@]}" -fsanitize=fuzzer-no-link -Wall -Wextra -I"$src" -I"$vorbis/include" \
  "$src/vorbis.c" -o "$out/vorbis.o"
clang++ -std=c++17 "${san[@]}" -Wall -Wextra -I"$src" "$here/fuzz_sample.cpp" "$src/decode.cpp" \
  "$out/vorbis.o" "$vorbis/lib/libvorbisfile.a" "$vorbis/lib/libvorbis.a" "$vorbis/lib/libogg.a" -lm \
  -o "$out/fuzz_sample"
clang++ -std=c++17 "${san[@]}" -Wall -Wextra -I"$src" -I"$out/libxmp/include" "$here/fuzz_music.cpp" \
  "$src/music.cpp" "$out/libxmp/lib/libxmp.a" -lm -o "$out/fuzz_music"
clang++ -std=c++17 "${san[@]/fuzzer,/fuzzer-no-link,}" -Wall -Wextra -I"$src" -I"$out/libxmp/include" \
  -I"$top/tests/support" "$here/music_check.cpp" "$src/music.cpp" "$out/libxmp/lib/libxmp.a" -lm \
  -o "$out/music_check"
clang++ -std=c++17 -O1 -I"$top/tests/support" "$here/seeds.cpp" -o "$out/seeds"
echo "fuzzers built in $out"
