#!/usr/bin/env bash
# Builds the native XML fuzzer (and the native ownership check) with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer: the engine's writer and TinyXML from the folder
# that the CMake configure prepares (Debian's source with the forced STL mode
# taken out of the header, see cmake/ThirdParty.cmake).
#   build.sh [output folder] [prepared tinyxml folder]
#   (default: $BRINE_BUILD_DIR/third_party/tinyxml)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
out=${1:-${BRINE_BUILD_DIR:?build folder}/fuzz_xml}
src=${2:-${BRINE_BUILD_DIR:-$top/build}/third_party/tinyxml}
[ -f "$src/tinyxml.cpp" ] && [ -f "$src/tinyxml.h" ] || { echo "prepared TinyXML not found in $src (configure the build first)"; exit 1; }
mkdir -p "$out/tinyxml"
san=(-g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
objs=()
for f in tinystr tinyxml tinyxmlparser tinyxmlerror; do
  clang++ "${san[@]}" -w -c "$src/$f.cpp" -o "$out/tinyxml/$f.o"
  objs+=("$out/tinyxml/$f.o")
done
clang++ -std=c++17 "${san[@]}" -fsanitize=fuzzer -Wall -Wextra -I"$src" -I"$top/engine/xml" \
  "$here/fuzz_xml.cpp" "$top/engine/xml/xmlwriter.cpp" "$top/engine/xml/xmldepth.cpp" "${objs[@]}" -o "$out/fuzz_xml"
# The wrappers' ownership rules under AddressSanitizer and LeakSanitizer.
plain=(-g -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined)
tx=()
for f in tinystr tinyxml tinyxmlparser tinyxmlerror; do
  clang++ "${plain[@]}" -w -c "$src/$f.cpp" -o "$out/tinyxml/$f.plain.o"
  tx+=("$out/tinyxml/$f.plain.o")
done
clang++ -std=c++17 "${plain[@]}" -Wall -Wextra -include "$here/native_assert.h" \
  -I"$src" -I"$top/tests/support" -I"$top/include/core" -I"$top/include/files" -I"$top/include/xml" -I"$top/engine/xml" "$here/ownership.cpp" \
  "$top/engine/xml/xmldocument.cpp" "$top/engine/xml/xmldepth.cpp" "$top/engine/xml/xmlnode.cpp" "$top/engine/xml/xmltree.cpp" \
  "$top/engine/xml/xmlwriter.cpp" "$top/tests/support/native_services.cpp" "${tx[@]}" -o "$out/xml_ownership"
echo "fuzzer built: $out/fuzz_xml"
