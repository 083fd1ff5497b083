#!/usr/bin/env bash
# Builds the native fuzz target of the Game's controls (bindings, action
# states, hiscore rows, passwords) with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer. The console's registry and configuration
# file are stood in for (fuzz_stubs.cpp), the engine core's services by
# tests/support/native_services.cpp.
#   build.sh [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
out=${1:-${BRINE_BUILD_DIR:?build folder}/fuzz_game}
mkdir -p "$out/obj"
san=(-g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
inc=(-I"$top/include/core" -I"$top/include/files" -I"$top/include/xml" -I"$top/include/console"
     -I"$top/include/game" -I"$top/include/game/world")
objs=()
sources=("$top/engine/core/string.cpp" "$top/engine/core/crc16.cpp" "$top/engine/core/formatbuffer.cpp" "$top/engine/console/cvar.cpp"
         "$top/game/world/gamelog.cpp" "$top/game/controls/combomap.cpp" "$top/game/controls/inputactions.cpp"
         "$top/game/controls/hiscores.cpp" "$here/fuzz_stubs.cpp" "$top/tests/support/native_services.cpp")
for s in "${sources[@]}"; do
  name=$(basename "$s" .cpp)
  clang++ -std=c++17 "${san[@]}" -Wall -Wextra -Wno-unused-parameter -include "$top/tests/fuzz/world/native_crt.h" \
    "${inc[@]}" -c "$s" -o "$out/obj/$name.o"
  objs+=("$out/obj/$name.o")
done
clang++ -std=c++17 "${san[@]}" -fsanitize=fuzzer -Wall -Wextra -Wno-unused-parameter \
  -include "$top/tests/fuzz/world/native_crt.h" "${inc[@]}" "$here/fuzz_controls.cpp" "${objs[@]}" \
  -o "$out/fuzz_controls"
echo "fuzzer built in $out"
