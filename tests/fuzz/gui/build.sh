#!/usr/bin/env bash
# Builds the native object-tree fuzzer with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer: the GUI's tree, window, widget and skin
# code, the XML layer with its attribute readers, the engine's strings and
# TinyXML from the folder the CMake configure prepares
# (tests/fuzz/native_build.sh). The 2-D services and the station's
# resources are stood in for (native_stubs.cpp).
#   build.sh [output folder] [prepared tinyxml folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../native_build.sh"
native_begin fuzz_gui "$@"
inc=(-include "$here/native_prelude.h" -I"$src" -I"$top/include/core" -I"$top/include/files"
     -I"$top/include/xml" -I"$top/include/render" -I"$top/include/render2d" -I"$top/include/gui" -I"$top/engine/xml" -I"$top/tests/support")
native_compile -w "${inc[@]}" -- engine/xml/xmldocument engine/xml/xmldepth engine/xml/xmlnode engine/xml/xmltree \
  engine/xml/xmlwriter engine/core/string engine/core/formatbuffer engine/core/crc16 engine/gui/clazz engine/gui/wnd \
  engine/gui/wndstation engine/gui/widgets engine/gui/gfxserver tests/fuzz/gui/native_stubs tests/support/native_services
native_xml_readers "${inc[@]}"
native_link fuzz_tree "${inc[@]}"
echo "fuzzer built: $out/fuzz_tree"
