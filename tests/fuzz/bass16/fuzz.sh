# The BASS stand-in's sample and music loaders; read by tests/fuzz/run.sh.
# The sample fuzzer runs twice, seeded with WAV files and with Ogg (short
# files oggenc writes of sox's tones at several rates and qualities, and
# the damaged shapes tests/vorbisfiles/make_vorbis.py makes of them). A
# failed allocation returns NULL as on Windows; an input that runs 10 s
# counts as a hang.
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
  if [ "$1" = ogg ]; then ogg_seeds "$c/sample_ogg" "$3"; fi
  case "$1" in wav) echo "$c/sample_wav" ;; ogg) echo "$c/sample_ogg" ;; mod) echo "$c/music" ;; esac
}
# ogg_seeds <folder> <top>: oggenc's files and their damaged shapes.
ogg_seeds() {
  local tmp rate channels quality name
  tmp=$(mktemp -d)
  for rate in 8000 22050 44100; do
    for channels in 1 2; do
      for quality in -1 2 6; do
        name=s${rate}_${channels}_q${quality}
        sox -V1 -r "$rate" -c "$channels" -n -b 16 -e signed "$tmp/$name.wav" synth 0.15 sine 300-2000 &&
          oggenc -Q -q "$quality" -o "$1/$name.ogg" "$tmp/$name.wav" >&2 || true
      done
    done
  done
  for name in s22050_1_q2 s44100_2_q2; do
    python3 "$2/tests/vorbisfiles/make_vorbis.py" "$1/$name.ogg" "$1/${name}_" >&2 || true
  done
  rm -rf "$tmp"
}
