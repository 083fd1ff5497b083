#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine and
# fetches Debian's TinyXML, libxmp, libogg, libvorbis and libjpeg-turbo
# sources outside the tracked tree.
# Usage: tools/setup.sh            (as root, or through sudo)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive

# wine64-preloader: without it Wine's loader heap now and then covers the
# address Wine's shared user data needs, and a program fails at its start.
pkgs="cmake ninja-build ccache make g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev googletest \
wine wine64 wine64-preloader xvfb xauth fonts-wine xdotool libgl1-mesa-dri mesa-utils dpkg-dev \
clang libclang-rt-14-dev zlib1g-dev python3 perl util-linux libstb-dev vorbis-tools x11-apps imagemagick sox nasm"

# Source entries for Debian's source packages (TinyXML), derived from the
# machine's own package sources: every "deb" entry again as "deb-src", so
# whatever mirror the machine uses serves the sources too.
src=/etc/apt/sources.list.d/brinedelver-src.sources
derive_sources() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$src" ] || continue
    # deb822 stanzas: keep those whose Types hold "deb", as deb-src.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ {
           out = ""; n = split($0, lines, "\n")
           for (i = 1; i <= n; i++) {
             if (lines[i] ~ /^#/) continue
             if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
             out = out lines[i] "\n"
           }
           printf "%s\n", out
         }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    # One-line entries become deb822 stanzas of their own.
    awk '$1 == "deb" {
           i = 2; opts = ""
           if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts " " $i; i++ } opts = opts " " $i; i++ }
           uri = $i; suite = $(i + 1); comps = ""
           for (j = i + 2; j <= NF; j++) comps = comps (comps == "" ? "" : " ") $j
           printf "Types: deb-src\nURIs: %s\nSuites: %s\n", uri, suite
           if (comps != "") printf "Components: %s\n", comps
           if (match(opts, /signed-by=[^] ]+/)) printf "Signed-By: %s\n", substr(opts, RSTART + 10, RLENGTH - 10)
           printf "\n"
         }' "$f"
  done
}
# One set-up at a time on this machine: two clones set up at once would
# run apt-get side by side (the second fails on apt's lock) and unpack the
# same sources into the one shared folder. The second waits for the first
# and then finds everything in place.
. "$here/tools/paths.sh"
. "$here/tools/aptlock.sh"
third=$BRINE_THIRD_PARTY
mkdir -p "$third"
exec 9>"$third/../setup.lock"
if ! flock -n 9; then
  echo "setup: another set-up runs on this machine; waiting for it"
  flock -w 3600 9 || { echo "setup: the other set-up did not end within an hour" >&2; exit 1; }
fi

wanted=$(derive_sources)
if [ -z "$wanted" ]; then
  echo "setup: the machine has no deb package sources to derive source entries from" >&2
  exit 1
fi
if [ ! -f "$src" ] || [ "$(cat "$src")" != "$wanted" ]; then
  printf '%s\n' "$wanted" | $SUDO tee "$src" >/dev/null
  need_update=1
fi

missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ] || [ -n "${need_update:-}" ]; then
  apt_waiting apt-get update -q
fi
if [ -n "$missing" ]; then
  apt_waiting apt-get install -y -q --no-install-recommends $missing
fi

# Debian's TinyXML source (with Debian's patches applied on unpack).
if ! ls -d "$third"/tinyxml-*/tinyxml.cpp >/dev/null 2>&1; then
  (cd "$third" && SUDO= apt_waiting apt-get source -q tinyxml)
fi
ls -d "$third"/tinyxml-*/ | head -n 1
# Debian's libxmp source (tracker music of the BASS stand-in), built by the
# build with tools/build-libxmp.sh.
if ! ls -d "$third"/libxmp-*/src/player.c >/dev/null 2>&1; then
  (cd "$third" && SUDO= apt_waiting apt-get source -q libxmp)
fi
ls -d "$third"/libxmp-*/ | head -n 1
# Debian's libogg and libvorbis (the BASS stand-in's Ogg Vorbis decoder) and
# libjpeg-turbo (the D3DX stand-in's JPEG decoder), cross-built by the build.
fetch_source() {  # package, a file that shows its unpacked source
  if ! ls -d "$third"/"$1"-*/"$2" >/dev/null 2>&1; then
    (cd "$third" && SUDO= apt_waiting apt-get source -q "$1")
  fi
  ls -d "$third"/"$1"-*/ | head -n 1
}
fetch_source libogg src/framing.c
fetch_source libvorbis lib/vorbisfile.c
fetch_source libjpeg-turbo jdhuff.c
