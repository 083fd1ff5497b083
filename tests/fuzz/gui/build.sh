#!/usr/bin/env bash
# Builds the native object-tree fuzzer with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer: the GUI's tree and window code, the XML
# layer, the engine's strings and TinyXML from the folder the CMake configure
# prepares (see tests/fuzz/xml/build.sh).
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
     -I"$top/include/xml" -I"$top/include/gui" -I"$top/engine/xml" -I"$top/tests/support")
objs=()
for f in tinystr tinyxml tinyxmlparser tinyxmlerror; do
  clang++ "${san[@]}" -w -c "$src/$f.cpp" -o "$out/obj/$f.o"
  objs+=("$out/obj/$f.o")
done
for f in engine/xml/xmldocument engine/xml/xmlnode engine/xml/xmltree engine/xml/xmlwriter engine/core/string \
         engine/core/formatbuffer engine/core/crc16 engine/gui/clazz engine/gui/wnd engine/gui/wndstation; do
  o="$out/obj/$(basename "$f").o"
  clang++ -std=c++17 "${san[@]}" -w "${inc[@]}" -c "$top/$f.cpp" -o "$o"
  objs+=("$o")
done
clang++ -std=c++17 "${san[@]}" -fsanitize=fuzzer -Wall -Wextra "${inc[@]}" "$here/fuzz_tree.cpp" "${objs[@]}" \
  -o "$out/fuzz_tree"
echo "fuzzer built: $out/fuzz_tree"
# Run: fuzz_tree -max_total_time=SECONDS CORPUS_FOLDER (a seed: a layout, a
# zero byte, then a "Prefabs" document whose nodes "p:<name>" references).
