#!/usr/bin/env bash
# Builds Debian's libogg and libvorbis sources (fetched by tools/setup.sh) as
# static libraries for the BASS stand-in's Ogg Vorbis decoding: libogg.a,
# libvorbis.a and libvorbisfile.a in <output folder>/lib, their headers in
# <output folder>/include. The build runs it once per build folder; the
# sources in the third-party cache are never written to.
# Usage: tools/build-vorbis.sh <libogg source> <libvorbis source> <output folder> <C compiler> [native]
#   "native" builds for the build machine (the fuzzers) instead of Windows.
set -euo pipefail
ogg_src=$1
vorbis_src=$2
out=$3
cc=$4
host=--host=x86_64-w64-mingw32
[ "${5:-}" = native ] && host=""
work=$out/src
rm -rf "$work"
mkdir -p "$work" "$out"
out=$(cd "$out" && pwd)
work=$out/src
step() {  # name, log, command...
  local name=$1 log=$2
  shift 2
  "$@" >"$out/$log" 2>&1 || { echo "build-vorbis: $name failed, see $out/$log" >&2; exit 1; }
}
cp -a "$ogg_src" "$work/ogg"
cp -a "$vorbis_src" "$work/vorbis"
cd "$work/ogg"
step "libogg configure" ogg-configure.log ./configure -q $host CC="$cc" CFLAGS="-O2" \
  --prefix="$out" --enable-static --disable-shared
step "libogg make" ogg-make.log make -j"$(nproc)" install
# libvorbis finds libogg through these two variables, never through the
# build machine's own pkg-config entries. Only its library folder is built:
# the encoder's tools, tests and documents are not needed.
cd "$work/vorbis"
step "libvorbis configure" vorbis-configure.log ./configure -q $host CC="$cc" \
  OGG_CFLAGS="-I$out/include" OGG_LIBS="-L$out/lib -logg" \
  --prefix="$out" --enable-static --disable-shared --disable-docs --disable-examples --disable-oggtest
step "libvorbis make" vorbis-make.log make -j"$(nproc)" -C lib install
step "libvorbis headers" vorbis-headers.log make -C include install
rm -rf "$work"
