#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine and
# fetches Debian's TinyXML source outside the tracked tree.
# Usage: tools/setup.sh            (as root, or through sudo)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive

pkgs="cmake ninja-build ccache make g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev googletest \
wine wine64 xvfb xauth fonts-wine xdotool libgl1-mesa-dri mesa-utils dpkg-dev \
clang libclang-rt-14-dev zlib1g-dev python3 perl util-linux"

# deb-src for the TinyXML source package, in a sources file of our own.
src=/etc/apt/sources.list.d/brinedelver-src.sources
if [ ! -f "$src" ]; then
  $SUDO tee "$src" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  need_update=1
fi

missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ] || [ -n "${need_update:-}" ]; then
  $SUDO apt-get update -q
fi
if [ -n "$missing" ]; then
  $SUDO apt-get install -y -q --no-install-recommends $missing
fi

# Debian's TinyXML source (with Debian's patches applied on unpack).
third=${BRINE_THIRD_PARTY:-${HOME:-/root}/.cache/brinedelver/third_party}
mkdir -p "$third"
if ! ls -d "$third"/tinyxml-*/tinyxml.cpp >/dev/null 2>&1; then
  (cd "$third" && apt-get source -q tinyxml)
fi
ls -d "$third"/tinyxml-*/ | head -n 1
