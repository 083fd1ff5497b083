#!/usr/bin/env bash
# Builds the native fuzz targets of the game world with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer: the world's document
# code, the engine's String and XML wrappers, and TinyXML from the same
# Debian source as the cross build (its forced STL mode taken out, as
# cmake/ThirdParty.cmake does). File access is stood in for.
#   build.sh [output folder] [tinyxml source folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../native_build.sh"
out=${1:-${BRINE_BUILD_DIR:?build folder}/fuzz_world}
src=${2:-}
if [ -z "$src" ]; then
  third=${BRINE_THIRD_PARTY:-${HOME:-/root}/.cache/brinedelver/third_party}
  src=$(ls -d "$third"/tinyxml-*/ 2>/dev/null | sort | tail -n 1)
fi
[ -f "$src/tinyxml.cpp" ] || { echo "TinyXML source not found (run tools/setup.sh)"; exit 1; }
mkdir -p "$out/tinyxml" "$out/obj"
for f in tinystr.h tinystr.cpp tinyxml.cpp tinyxmlparser.cpp tinyxmlerror.cpp; do
  cp "$src/$f" "$out/tinyxml/$f"
done
perl -0pe 's/#ifndef TIXML_USE_STL\s+#define TIXML_USE_STL\s+#endif//' "$src/tinyxml.h" >"$out/tinyxml/tinyxml.h"
inc=(-I"$out/tinyxml" -I"$top/include/core" -I"$top/include/files" -I"$top/include/xml" -I"$top/include/game/world"
     -I"$top/engine/xml" -I"$top/game/world" -I"$top/tests/support")
native_tinyxml "$out/tinyxml"
sources=("$top/engine/core/string.cpp" "$top/engine/core/crc16.cpp" "$top/engine/core/formatbuffer.cpp"
         "$top/engine/xml/xmldocument.cpp" "$top/engine/xml/xmldepth.cpp" "$top/engine/xml/xmlnode.cpp" "$top/engine/xml/xmltree.cpp"
         "$top/engine/xml/xmlwriter.cpp"
         "$top/game/world/gamerandom.cpp" "$top/game/world/gamelog.cpp" "$top/game/world/effectids.cpp" "$top/game/world/rules.cpp"
         "$top/game/world/level.cpp" "$top/game/world/levelfile.cpp" "$top/game/world/actor.cpp" "$top/game/world/motion.cpp" "$top/game/world/world.cpp"
         "$top/game/world/gamelevel.cpp" "$top/game/world/registry.cpp" "$top/game/world/actordraw.cpp" "$top/game/world/hero.cpp"
         "$top/game/world/contacts.cpp" "$top/game/world/foescommon.cpp" "$top/game/world/foecontacts.cpp" "$top/game/world/pirate.cpp"
         "$top/game/world/spawner.cpp" "$top/game/world/bag.cpp" "$top/game/world/items.cpp" "$here/native_stubs.cpp"
         "$top/tests/support/native_services.cpp")
for s in "${sources[@]}"; do
  name=$(basename "$s" .cpp)
  clang++ -std=c++17 "${san[@]}" -Wall -Wextra -Wno-unused-parameter -include "$here/native_crt.h" \
    "${inc[@]}" -c "$s" -o "$out/obj/$name.o"
  objs+=("$out/obj/$name.o")
done
native_xml_readers -include "$here/native_crt.h" "${inc[@]}"
for target in fuzz_level fuzz_rules fuzz_entities fuzz_foes fuzz_play; do
  clang++ -std=c++17 "${san[@]}" -fsanitize=fuzzer -Wall -Wextra -Wno-unused-parameter \
    -include "$here/native_crt.h" "${inc[@]}" "$here/$target.cpp" "${objs[@]}" -o "$out/$target"
done
# The table of rule values at the ends of the int range: a plain program on
# the same objects.
clang++ -std=c++17 "${san[@]}" -Wall -Wextra -Wno-unused-parameter -include "$here/native_crt.h" "${inc[@]}" \
  "$here/rule_extremes_check.cpp" "${objs[@]}" -o "$out/rule_extremes_check"
echo "fuzzers built in $out"
