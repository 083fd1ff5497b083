#!/usr/bin/env bash
# Builds the XML fuzzer and runs it for the given number of seconds (default
# 600) on a small seed corpus written here; prints libFuzzer's summary line.
# Findings (crash-*, leak-*) land in the output folder.
#   run.sh [seconds] [build folder] [jobs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-600}
build=${2:-${BRINE_BUILD_DIR:-$here/../../../build}}
out="$build/fuzz_xml"
bash "$here/build.sh" "$out" "$build/third_party/tinyxml"
corpus="$out/corpus"
mkdir -p "$corpus"
printf '<?xml version="1.0" encoding="windows-1251"?><!--c--><a x="1" y=%s>t&amp;<b/>u<![CDATA[<&>]]></a>' "'\"'" >"$corpus/seed1"
printf '<Ini><Section name="S"><Key name="k">v</Key></Section></Ini>' >"$corpus/seed2"
printf '<r a=b>&#x41;&#65;&lt;<?pi?><!DOCTYPE x>\n\t text </r><!--after-->' >"$corpus/seed3"
printf '<config\n\ta="1"\n\tb="x" />\n' >"$corpus/seed4"
"$out/fuzz_xml" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
  -artifact_prefix="$out/" "$corpus" >"$out/fuzz_xml.log" 2>&1 || status=$?
line=$(grep -aE "^Done [0-9]+ runs" "$out/fuzz_xml.log" || true)
echo "fuzz_xml: ${line:-no summary (see $out/fuzz_xml.log)}"
exit ${status:-0}
