# The BASS stand-in's sample and music loaders; read by tests/fuzz/run.sh.
# The sample fuzzer runs twice, seeded with WAV files and with Ogg. A failed
# allocation returns NULL as on Windows (stb_vorbis checks it); an input
# that runs 10 s counts as a hang.
FUZZ_RUNS=(wav ogg mod)
FUZZ_MAX_LEN=65536
FUZZ_ENV=(ASAN_OPTIONS=allocator_may_return_null=1)
FUZZ_FLAGS=(-timeout=10)
fuzz_binary() { case "$1" in mod) echo fuzz_music ;; *) echo fuzz_sample ;; esac; }
fuzz_corpus() {
  local c="$2/corpus"
  mkdir -p "$c/sample_wav" "$c/sample_ogg" "$c/music"
  "$2/seeds" "$c/sample_wav" "$c/music" >&2
  mv -f "$c/sample_wav/header.ogg" "$c/sample_ogg/" 2>/dev/null || true
  case "$1" in wav) echo "$c/sample_wav" ;; ogg) echo "$c/sample_ogg" ;; mod) echo "$c/music" ;; esac
}
