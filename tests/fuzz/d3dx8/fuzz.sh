# The D3DX stand-in's image decoder and the animated-texture reader (seeds
# from seeds.py); read by tests/fuzz/run.sh. fuzz_png and fuzz_jpeg run the
# image decoder on seeds that ImageMagick writes (and jpegtran rewrites).
FUZZ_RUNS=(fuzz_image fuzz_png fuzz_jpeg fuzz_animated)
FUZZ_MAX_LEN=65536
fuzz_binary() {
  case $1 in
    fuzz_png | fuzz_jpeg) echo fuzz_image ;;
    *) echo "$1" ;;
  esac
}
# Each run seeds its own corpus only, so runs started side by side do not
# write each other's files.
fuzz_corpus() {
  python3 "$fdir/seeds.py" "$2/corpus" "$1" >&2
  echo "$2/corpus/$1"
}
