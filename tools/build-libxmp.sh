#!/usr/bin/env bash
# Cross-builds Debian's libxmp source (fetched by tools/setup.sh) as a static
# library for the BASS stand-in's tracker music. The build runs it once per
# build folder and again when a patch changes; the source in the
# third-party cache is never written to. Our own patches
# (tools/libxmp-patches/*.patch, in name order, each opening with what it
# mends) are applied to the copy. Only the loaders of the formats the layer
# plays are built in (one of the patches); ProWizard and the depackers are
# left out.
# Usage: tools/build-libxmp.sh <unpacked libxmp source> <output folder> <C compiler> [native]
#   "native" builds for the build machine (the fuzzers) instead of Windows.
set -euo pipefail
patches=$(cd "$(dirname "$0")" && pwd)/libxmp-patches
src=$1
mkdir -p "$2"
out=$(cd "$2" && pwd)
cc=$3
host=--host=x86_64-w64-mingw32
[ "${4:-}" = native ] && host=""
work=$out/src
rm -rf "$work"
cp -a "$src" "$work"
cd "$work"
: >"$out/patch.log"
for p in "$patches"/*.patch; do
  patch -p1 --batch --silent <"$p" >>"$out/patch.log" 2>&1 \
    || { echo "libxmp: $(basename "$p") does not apply, see $out/patch.log" >&2; exit 1; }
done
./configure -q $host CC="$cc" CFLAGS="-O2" --enable-static --disable-shared \
  --disable-prowizard --disable-depackers >"$out/configure.log" 2>&1 \
  || { echo "libxmp: configure failed, see $out/configure.log" >&2; exit 1; }
make -j"$(nproc)" >"$out/make.log" 2>&1 \
  || { echo "libxmp: make failed, see $out/make.log" >&2; exit 1; }
mkdir -p "$out/lib" "$out/include"
cp lib/libxmp.a "$out/lib/libxmp.a"
cp include/xmp.h "$out/include/xmp.h"
