#!/usr/bin/env bash
# Builds the game world fuzzers and runs one of them for the given number of
# seconds (default 600) on seeds written here and the project's data; prints
# libFuzzer's summary line. Findings (crash-*, leak-*) land in the output
# folder.
#   run.sh <fuzz_level|fuzz_rules|fuzz_entities|fuzz_play|fuzz_foes> [seconds] [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
target=${1:?target}
seconds=${2:-600}
build=${3:-${BRINE_BUILD_DIR:-$top/build}}
out="$build/fuzz_world"
[ -x "$out/$target" ] && [ -n "${BRINE_FUZZ_NO_BUILD:-}" ] || bash "$here/build.sh" "$out" >/dev/null
corpus="$out/corpus_$target"
mkdir -p "$corpus"
case "$target" in
  fuzz_level)
    cp "$top"/data/levels/*.xml "$top/data/menuLevel.xml" "$corpus/"
    printf '<level><sizes x="3" y="2"/><ground r0="*x*" r1="**"/><items r0="1dm"/><antItem x="1" y="0" git="fish3"/><rules val="1"><itemLife prob="30"/></rules></level>' >"$corpus/seed1"
    ;;
  fuzz_rules)
    cp "$top/data/rules.xml" "$corpus/"
    printf '<rules><difficulty val="0" numPirates="2"><itemSpeed prob="300000" max="2" ttl="9"/></difficulty><difficulty val="1" name="b"/></rules>' >"$corpus/seed1"
    ;;
  fuzz_entities)
    printf '<entities><entity class="Light" id="diamond" radius="20" color="ff00ff00" ttl="5" flare="1"/><entity class="Model" id="pirate" file="p.sam"/><entity class="Sound" id="bagDrop" file="x.wav"/><entity class="Mesh" id="chest"/></entities>' >"$corpus/seed1"
    ;;
  fuzz_play)
    head -c 800 /dev/zero | tr '\0' '\001' >"$corpus/seed1"
    head -c 900 /dev/zero | tr '\0' '\125' >"$corpus/seed2"
    ;;
  fuzz_foes)
    head -c 600 /dev/zero | tr '\0' '\001' >"$corpus/seed1"
    printf '\x06\x04\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x00\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x08\x00\x00\x00\x03\x01\x01\x03\x00\x04\x01\x00\x03\x02\x02\x00\x05\x00\x00\x04\x00\x02\x00\x01\x05\x01\x03\x00' >"$corpus/seed2"
    ;;
  *) echo "unknown target $target"; exit 2 ;;
esac
status=0
"$out/$target" -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 \
  -artifact_prefix="$out/$target-" "$corpus" >"$out/$target.log" 2>&1 || status=$?
line=$(grep -aE "^Done [0-9]+ runs" "$out/$target.log" || true)
echo "$target: ${line:-no summary (see $out/$target.log)}"
exit $status
