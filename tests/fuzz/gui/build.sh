#!/usr/bin/env bash
# Builds the native object-tree fuzzer with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer: the GUI's tree, window, widget and skin
# code, the XML layer with its attribute readers, the engine's strings and
# TinyXML from the folder the CMake configure prepares (see
# tests/fuzz/xml/build.sh). The 2-D services and the station's resources are
# stood in for (native_stubs.cpp).
#   build.sh [output folder] [prepared tinyxml folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
out=${1:-${BRINE_BUILD_DIR:?build folder}/fuzz_gui}
src=${2:-${BRINE_BUILD_DIR:-$top/build}/third_party/tinyxml}
[ -f "$src/tinyxml.cpp" ] || { echo "prepared TinyXML not found in $src (configure the build first)"; exit 1; }
mkdir -p "$out/obj"
san=(-g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
inc=(-include "$here/native_prelude.h" -I"$src" -I"$top/include/core" -I"$top/include/files"
     -I"$top/include/xml" -I"$top/include/render" -I"$top/include/render2d" -I"$top/include/gui" -I"$top/engine/xml" -I"$top/tests/support")
objs=()
for f in tinystr tinyxml tinyxmlparser tinyxmlerror; do
  clang++ "${san[@]}" -w -c "$src/$f.cpp" -o "$out/obj/$f.o"
  objs+=("$out/obj/$f.o")
done
for f in engine/xml/xmldocument engine/xml/xmldepth engine/xml/xmlnode engine/xml/xmltree engine/xml/xmlwriter engine/core/string \
         engine/core/formatbuffer engine/core/crc16 engine/gui/clazz engine/gui/wnd engine/gui/wndstation \
         engine/gui/widgets engine/gui/gfxserver tests/fuzz/gui/native_stubs tests/support/native_services; do
  o="$out/obj/$(basename "$f").o"
  clang++ -std=c++17 "${san[@]}" -w "${inc[@]}" -c "$top/$f.cpp" -o "$o"
  objs+=("$o")
done
# The attribute readers, taken from the XML layer's file (the rest of it is
# Win32 file access).
{
  printf '#include <stdio.h>\n#include <stdlib.h>\n#include "xml.h"\n'
  awk '/^bool ReadIntAttribute/{on=1} /^String DirectoryOf/{on=0} on' "$top/engine/xml/xmlfile.cpp"
} >"$out/xmlreaders.cpp"
grep -q "ReadHexAttribute" "$out/xmlreaders.cpp" || { echo "attribute readers not found in xmlfile.cpp"; exit 1; }
clang++ -std=c++17 "${san[@]}" "${inc[@]}" -c "$out/xmlreaders.cpp" -o "$out/obj/xmlreaders.o"
objs+=("$out/obj/xmlreaders.o")
clang++ -std=c++17 "${san[@]}" -fsanitize=fuzzer -Wall -Wextra -Wno-unused-parameter "${inc[@]}" "$here/fuzz_tree.cpp" "${objs[@]}" \
  -o "$out/fuzz_tree"
echo "fuzzer built: $out/fuzz_tree"
