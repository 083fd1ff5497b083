#!/usr/bin/env bash
# Builds the native fuzz targets of the game world with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer: the world's document
# code, the engine's String and XML wrappers, and TinyXML from the folder
# the CMake configure prepares (tests/fuzz/native_build.sh). File access is
# stood in for.
#   build.sh [output folder] [prepared tinyxml folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../native_build.sh"
native_begin fuzz_world "$@"
inc=(-include "$here/native_crt.h" -I"$src" -I"$top/include/core" -I"$top/include/files" -I"$top/include/xml"
     -I"$top/include/game/world" -I"$top/engine/xml" -I"$top/game/world" -I"$top/tests/support")
native_compile -Wall -Wextra -Wno-unused-parameter "${inc[@]}" -- engine/core/string engine/core/crc16 \
  engine/core/formatbuffer engine/xml/xmldocument engine/xml/xmldepth engine/xml/xmlnode engine/xml/xmltree \
  engine/xml/xmlwriter game/world/gamerandom game/world/gamelog game/world/effectids game/world/rules \
  game/world/level game/world/levelfile game/world/actor game/world/motion game/world/world game/world/gamelevel \
  game/world/registry game/world/actordraw game/world/hero game/world/contacts game/world/foescommon \
  game/world/foecontacts game/world/pirate game/world/spawner game/world/bag game/world/items \
  tests/fuzz/world/native_stubs tests/support/native_services
native_xml_readers "${inc[@]}"
for target in fuzz_level fuzz_rules fuzz_entities fuzz_foes fuzz_play; do
  native_link "$target" "${inc[@]}"
done
# The table of rule values at the ends of the int range: a plain program on
# the same objects.
clang++ -std=c++17 "${san[@]}" -Wall -Wextra -Wno-unused-parameter "${inc[@]}" \
  "$here/rule_extremes_check.cpp" "${objs[@]}" -o "$out/rule_extremes_check"
echo "fuzzers built in $out"
