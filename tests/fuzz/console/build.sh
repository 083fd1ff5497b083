#!/usr/bin/env bash
# Builds the native fuzzers of the console's configuration file and of
# XmlIni with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer:
# the console (registry, configuration file, view), its variables, XmlIni,
# the XML layer, the engine's strings and TinyXML from the folder the CMake
# configure prepares (tests/fuzz/native_build.sh). The XML layer's file
# helpers work on files in memory and the view's few Win32 calls are stood
# in for (native_stubs.cpp, win32/windows.h).
#   build.sh [output folder] [prepared tinyxml folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../native_build.sh"
native_begin fuzz_console "$@"
inc=(-include "$here/native_prelude.h" -I"$here/win32" -I"$src" -I"$top/include/core"
     -I"$top/include/files" -I"$top/include/xml" -I"$top/include/console" -I"$top/engine/xml" -I"$top/tests/support")
# The XML layer's sources but its file helpers (xmlfile.cpp: Win32 file
# access): every other source of engine/xml.
xml=()
for s in "$top"/engine/xml/*.cpp; do
  [ "$(basename "$s")" = xmlfile.cpp ] || xml+=("${s#"$top"/}")
done
native_compile -Wall -Wextra -Wno-unused-parameter "${inc[@]}" -- "${xml[@]%.cpp}" engine/core/string \
  engine/core/formatbuffer engine/core/crc16 engine/console/cvar engine/console/console engine/console/consoleconfig \
  engine/console/consoleview tests/fuzz/console/native_stubs tests/support/native_services
for target in fuzz_config fuzz_xmlini; do
  native_link "$target" "${inc[@]}"
done
echo "fuzzers built in $out"
