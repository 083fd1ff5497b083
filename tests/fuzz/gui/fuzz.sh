# The GUI's object tree: layouts of every window class and prefab references
# (after a zero byte, the prefab file "p"); read by tests/fuzz/run.sh.
FUZZ_RUNS=(fuzz_tree)
FUZZ_MAX_LEN=16384
fuzz_build() { bash "$fdir/build.sh" "$1" "$2/third_party/tinyxml"; }
fuzz_corpus() {
  local c="$2/corpus_$1"
  mkdir -p "$c"
  printf '<Layout name="root" class="Wnd" org="0 0 1024 768" style="520"><Node name="dlg" class="ModalWnd" org="10 20 300 200" order="1" id="7"><Node name="ok" class="ButtonWnd" org="5 5 80 20" btnIsImaged="0"/><Node name="on" class="CheckButtonWnd"/><Node name="vol" class="SliderWnd" org="5 60 100 20"/><Node name="txt" class="EditWnd" style="128"/></Node></Layout>' >"$c/seed1"
  printf '<Layout name="root" class="Wnd"><Node name="a" extern="p:box" org="1 2 3 4"><Node name="b" class="Wnd"/></Node></Layout>\000<Prefabs><Node name="box" class="ButtonWnd" org="0 0 50 10"><Node name="in" class="Wnd"/></Node><Node name="loop" extern="p:loop"/></Prefabs>' >"$c/seed2"
  echo "$c"
}
