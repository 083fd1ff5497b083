#!/usr/bin/env bash
# Builds the native fuzzers of the console's configuration file and of
# XmlIni with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer:
# the console (registry, configuration file, view), its variables, XmlIni,
# the XML layer, the engine's strings and TinyXML from the folder the CMake
# configure prepares (see tests/fuzz/xml/build.sh). The XML layer's file
# helpers work on files in memory and the view's few Win32 calls are stood
# in for (native_stubs.cpp, win32/windows.h).
#   build.sh [output folder] [prepared tinyxml folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
out=${1:-${BRINE_BUILD_DIR:?build folder}/fuzz_console}
src=${2:-${BRINE_BUILD_DIR:-$top/build}/third_party/tinyxml}
[ -f "$src/tinyxml.cpp" ] || { echo "prepared TinyXML not found in $src (configure the build first)"; exit 1; }
mkdir -p "$out/obj"
san=(-g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
inc=(-include "$here/native_prelude.h" -I"$here/win32" -I"$src" -I"$top/include/core"
     -I"$top/include/files" -I"$top/include/xml" -I"$top/include/console" -I"$top/engine/xml" -I"$top/tests/support")
objs=()
for f in tinystr tinyxml tinyxmlparser tinyxmlerror; do
  clang++ "${san[@]}" -w -c "$src/$f.cpp" -o "$out/obj/$f.o"
  objs+=("$out/obj/$f.o")
done
# The XML layer's sources but its file helpers (xmlfile.cpp: Win32 file
# access): every other source of engine/xml.
xml=()
for s in "$top"/engine/xml/*.cpp; do
  [ "$(basename "$s")" = xmlfile.cpp ] || xml+=("${s#"$top"/}")
done
for f in "${xml[@]%.cpp}" engine/core/string engine/core/formatbuffer engine/core/crc16 \
         engine/console/cvar engine/console/console engine/console/consoleconfig engine/console/consoleview \
         tests/fuzz/console/native_stubs tests/support/native_services; do
  o="$out/obj/$(basename "$f").o"
  clang++ -std=c++17 "${san[@]}" -Wall -Wextra -Wno-unused-parameter "${inc[@]}" -c "$top/$f.cpp" -o "$o"
  objs+=("$o")
done
for target in fuzz_config fuzz_xmlini; do
  clang++ -std=c++17 "${san[@]}" -fsanitize=fuzzer -Wall -Wextra -Wno-unused-parameter "${inc[@]}" \
    "$here/$target.cpp" "${objs[@]}" -o "$out/$target"
done
echo "fuzzers built in $out"
