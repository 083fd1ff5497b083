#!/usr/bin/env bash
# Builds the native XML fuzzer (and the native ownership check) with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer: the engine's writer and TinyXML from the same
# Debian source as the cross build (copied, with Debian's forced STL mode
# taken out of the header, as cmake/ThirdParty.cmake does).
#   build.sh [output folder] [tinyxml source folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
out=${1:-${BRINE_BUILD_DIR:?build folder}/fuzz_xml}
src=${2:-}
if [ -z "$src" ]; then
  third=${BRINE_THIRD_PARTY:-${HOME:-/root}/.cache/brinedelver/third_party}
  src=$(ls -d "$third"/tinyxml-*/ 2>/dev/null | sort | tail -n 1)
fi
[ -f "$src/tinyxml.cpp" ] || { echo "TinyXML source not found (run tools/setup.sh)"; exit 1; }
mkdir -p "$out/tinyxml"
for f in tinystr.h tinystr.cpp tinyxml.cpp tinyxmlparser.cpp tinyxmlerror.cpp; do
  cp "$src/$f" "$out/tinyxml/$f"
done
perl -0pe 's/#ifndef TIXML_USE_STL\s+#define TIXML_USE_STL\s+#endif//' "$src/tinyxml.h" >"$out/tinyxml/tinyxml.h"
if grep -q "define TIXML_USE_STL" "$out/tinyxml/tinyxml.h"; then
  echo "could not take the forced STL mode out of tinyxml.h"; exit 1
fi
san=(-g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
objs=()
for f in tinystr tinyxml tinyxmlparser tinyxmlerror; do
  clang++ "${san[@]}" -w -c "$out/tinyxml/$f.cpp" -o "$out/tinyxml/$f.o"
  objs+=("$out/tinyxml/$f.o")
done
clang++ -std=c++17 "${san[@]}" -fsanitize=fuzzer -Wall -Wextra -I"$out/tinyxml" -I"$top/engine/xml" \
  "$here/fuzz_xml.cpp" "$top/engine/xml/xmlwriter.cpp" "${objs[@]}" -o "$out/fuzz_xml"
# The wrappers' ownership rules under AddressSanitizer and LeakSanitizer.
plain=(-g -O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined)
tx=()
for f in tinystr tinyxml tinyxmlparser tinyxmlerror; do
  clang++ "${plain[@]}" -w -c "$out/tinyxml/$f.cpp" -o "$out/tinyxml/$f.plain.o"
  tx+=("$out/tinyxml/$f.plain.o")
done
clang++ -std=c++17 "${plain[@]}" -Wall -Wextra -include "$here/native_assert.h" \
  -I"$out/tinyxml" -I"$top/include/core" -I"$top/include/files" -I"$top/include/xml" -I"$top/engine/xml" "$here/ownership.cpp" \
  "$top/engine/xml/xmldocument.cpp" "$top/engine/xml/xmlnode.cpp" "$top/engine/xml/xmltree.cpp" \
  "$top/engine/xml/xmlwriter.cpp" "${tx[@]}" -o "$out/xml_ownership"
echo "fuzzer built: $out/fuzz_xml"
