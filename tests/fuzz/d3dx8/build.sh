#!/usr/bin/env bash
# Builds the native fuzzers of the D3DX layer's image decoder and of the
# animated-texture pattern with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer. The decoders see the small Direct3D type
# header of native/ in place of the Windows one. libjpeg-turbo is built
# natively with the same sanitizers (and its SIMD code) by
# tools/build-libjpeg.sh, once per output folder.
#   build.sh [output folder]   (default: $BRINE_BUILD_DIR/fuzz_d3dx8)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
out=${1:-${BRINE_BUILD_DIR:?build folder}/fuzz_d3dx8}
mkdir -p "$out"
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Wall -Wextra
       -Wno-unused-parameter -Wno-unknown-warning-option)
d3dx=$top/standins/d3dx8
sanitizers=(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
jpeg=$out/libjpeg
if [ ! -f "$jpeg/lib/libjpeg.a" ] || [ "$top/tools/build-libjpeg.sh" -nt "$jpeg/lib/libjpeg.a" ]; then
  . "$top/tools/paths.sh"
  source=$(find "$BRINE_THIRD_PARTY" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | sort | tail -n 1)
  [ -n "$source" ] || { echo "libjpeg-turbo source not found under $BRINE_THIRD_PARTY: run tools/setup.sh" >&2; exit 1; }
  bash "$top/tools/build-libjpeg.sh" "$source" "$jpeg" native "-g -O1 ${sanitizers[*]} -fsanitize=fuzzer-no-link"
fi
clang -g -O1 "${sanitizers[@]}" -fsanitize=fuzzer-no-link -Wall -Wextra -Wno-unused-parameter -isystem "$jpeg/include" \
  -c "$d3dx/jpeg.c" -o "$out/jpeg.o"
clang++ "${flags[@]}" -I"$here/native" -I"$d3dx" -I"$d3dx/include" -isystem /usr/include/stb \
  "$here/fuzz_image.cpp" "$d3dx/dds.cpp" "$d3dx/bmp.cpp" "$d3dx/tga.cpp" "$d3dx/image.cpp" "$d3dx/pixels.cpp" \
  "$d3dx/detail.cpp" "$out/jpeg.o" "$jpeg/lib/libjpeg.a" \
  -o "$out/fuzz_image"
clang++ "${flags[@]}" -I"$top/engine/render" "$here/fuzz_animated.cpp" "$top/engine/render/animtex.cpp" -o "$out/fuzz_animated"
echo "fuzzers built in $out"
