#!/usr/bin/env bash
# Builds the object-tree fuzzer and runs it for the given number of seconds
# (default 600) on a few seeds written here; prints libFuzzer's summary
# line. Findings (crash-*, leak-*) land in the output folder.
#   run.sh [seconds] [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
seconds=${1:-600}
build=${2:-${BRINE_BUILD_DIR:-$top/build}}
out="$build/fuzz_gui"
[ -x "$out/fuzz_tree" ] && [ -n "${BRINE_FUZZ_NO_BUILD:-}" ] || bash "$here/build.sh" "$out" "$build/third_party/tinyxml" >/dev/null
corpus="$out/corpus_fuzz_tree"
mkdir -p "$corpus"
# A layout of every window class; a layout whose node comes from a prefab
# (after the zero byte: the prefab file "p").
printf '<Layout name="root" class="Wnd" org="0 0 1024 768" style="520"><Node name="dlg" class="ModalWnd" org="10 20 300 200" order="1" id="7"><Node name="ok" class="ButtonWnd" org="5 5 80 20" btnIsImaged="0"/><Node name="on" class="CheckButtonWnd"/><Node name="vol" class="SliderWnd" org="5 60 100 20"/><Node name="txt" class="EditWnd" style="128"/></Node></Layout>' >"$corpus/seed1"
printf '<Layout name="root" class="Wnd"><Node name="a" extern="p:box" org="1 2 3 4"><Node name="b" class="Wnd"/></Node></Layout>\000<Prefabs><Node name="box" class="ButtonWnd" org="0 0 50 10"><Node name="in" class="Wnd"/></Node><Node name="loop" extern="p:loop"/></Prefabs>' >"$corpus/seed2"
status=0
"$out/fuzz_tree" -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 \
  -artifact_prefix="$out/fuzz_tree-" "$corpus" >"$out/fuzz_tree.log" 2>&1 || status=$?
line=$(grep -aE "^Done [0-9]+ runs" "$out/fuzz_tree.log" || true)
echo "fuzz_tree: ${line:-no summary (see $out/fuzz_tree.log)}"
exit $status
