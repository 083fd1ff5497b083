# The key bindings, key variables and hiscore rows; read by tests/fuzz/run.sh.
FUZZ_RUNS=(fuzz_controls)
FUZZ_MAX_LEN=4096
fuzz_corpus() {
  local c="$2/corpus_$1"
  mkdir -p "$c"
  printf '\001\000\310\000\000\071\001\310\001\071Ann|1200' >"$c/seed1"
  printf '\000\003\052\000\003\066\002\052\004\000\007\100kelp' >"$c/seed2"
  echo "$c"
}
