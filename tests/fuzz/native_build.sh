# Sourced by the build.sh of the native fuzzers that compile engine code
# with TinyXML under clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer. Defines $top (the source tree), $san (the
# sanitizer flags of every object) and the steps below; a build script
# sets $here (its own folder) first. Each step adds what it compiles to
# $objs and ends the script on a compiler error (set -e).
#   native_begin NAME [output folder] [prepared tinyxml folder]
#     sets $out (default $BRINE_BUILD_DIR/NAME) and $src (default: the
#     TinyXML the CMake configure prepares, see tests/fuzz/xml/build.sh),
#     and compiles TinyXML from $src;
#   native_tinyxml FOLDER       TinyXML's four sources from FOLDER;
#   native_compile FLAGS... -- SOURCES...
#                               each source (a path below $top without
#                               .cpp, or an absolute one with it) to
#                               $out/obj/<its name>.o;
#   native_xml_readers FLAGS... the XML layer's attribute readers, taken
#                               from its file (the rest of it is Win32 file
#                               access);
#   native_link TARGET FLAGS... $here/TARGET.cpp with every object so far,
#                               into the fuzzer $out/TARGET.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
san=(-g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
objs=()

native_begin() {  # name [output folder] [prepared tinyxml folder]
  out=${2:-${BRINE_BUILD_DIR:?build folder}/$1}
  src=${3:-${BRINE_BUILD_DIR:-$top/build}/third_party/tinyxml}
  [ -f "$src/tinyxml.cpp" ] || { echo "prepared TinyXML not found in $src (configure the build first)"; exit 1; }
  mkdir -p "$out/obj"
  native_tinyxml "$src"
}

native_tinyxml() {  # folder
  local f
  for f in tinystr tinyxml tinyxmlparser tinyxmlerror; do
    clang++ "${san[@]}" -w -c "$1/$f.cpp" -o "$out/obj/$f.o"
    objs+=("$out/obj/$f.o")
  done
}

native_compile() {  # flags... -- sources...
  local flags=() s o
  while [ "$1" != -- ]; do flags+=("$1"); shift; done
  shift
  for s in "$@"; do
    [ "${s#/}" != "$s" ] || s=$top/$s.cpp
    o="$out/obj/$(basename "$s" .cpp).o"
    clang++ -std=c++17 "${san[@]}" "${flags[@]}" -c "$s" -o "$o"
    objs+=("$o")
  done
}

native_xml_readers() {  # flags...
  {
    printf '#include <stdio.h>\n#include <stdlib.h>\n#include "xml.h"\n'
    awk '/^bool ReadIntAttribute/{on=1} /^String DirectoryOf/{on=0} on' "$top/engine/xml/xmlfile.cpp"
  } >"$out/xmlreaders.cpp"
  grep -q "ReadHexAttribute" "$out/xmlreaders.cpp" || { echo "attribute readers not found in xmlfile.cpp"; exit 1; }
  native_compile "$@" -- "$out/xmlreaders.cpp"
}

native_link() {  # target flags...
  local target=$1
  shift
  clang++ -std=c++17 "${san[@]}" -fsanitize=fuzzer -Wall -Wextra -Wno-unused-parameter "$@" "$here/$target.cpp" \
    "${objs[@]}" -o "$out/$target"
}
