#!/usr/bin/env bash
# Builds Debian's libjpeg-turbo source (fetched by tools/setup.sh) as a
# static library for the D3DX stand-in's JPEG decoding, with its SIMD
# extensions (nasm), and its jpegtran (bin/), which the picture tests use to
# write restart markers. The build runs it once per build folder; the source
# in the third-party cache is never written to.
# Usage: tools/build-libjpeg.sh <unpacked libjpeg-turbo source> <output folder> <toolchain file|native> [C flags]
#   With "native" it builds for the build machine with clang (the fuzzers),
#   the C flags then carrying the sanitizers.
set -euo pipefail
src=$1
out=$2
target=$3
cflags=${4:-}
work=$out/work
rm -rf "$work"
mkdir -p "$work" "$out/lib" "$out/include" "$out/bin"
if [ "$target" = native ]; then
  how=(-DCMAKE_C_COMPILER=clang)
else
  how=(-DCMAKE_TOOLCHAIN_FILE="$target")
fi
# REQUIRE_SIMD: a build that cannot assemble the SIMD code stops here rather
# than falling back to the plain C paths unnoticed. Arithmetic coding is left
# out: no image tool writes it by default, and what is not built cannot be
# reached by a hostile file.
cmake -S "$src" -B "$work" -G Ninja "${how[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$work/install" -DCMAKE_C_FLAGS="$cflags" -DCMAKE_ASM_NASM_COMPILER=nasm -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DWITH_ARITH_DEC=OFF -DWITH_ARITH_ENC=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON >"$out/configure.log" 2>&1 \
  || { echo "libjpeg-turbo: configure failed, see $out/configure.log" >&2; exit 1; }
cmake --build "$work" --target jpeg-static jpegtran-static -j "$(nproc)" >"$out/make.log" 2>&1 \
  || { echo "libjpeg-turbo: build failed, see $out/make.log" >&2; exit 1; }
cp "$work/libjpeg.a" "$out/lib/libjpeg.a"
for tool in "$work"/jpegtran-static*; do
  cp "$tool" "$out/bin/jpegtran${tool##*jpegtran-static}"
done
cp "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$work/jconfig.h" "$out/include/"
