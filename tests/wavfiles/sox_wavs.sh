#!/usr/bin/env bash
# Writes WAV files with Debian's sox into a temporary folder: plain ones of
# each layout the sound stand-ins take, ones written to a pipe (sox cannot
# seek back, so the RIFF and data sizes stay open), WAVE_FORMAT_EXTENSIBLE
# ones and files cut short with head -c; each loadable one also as sox's own
# decoding to signed 16-bit raw samples. Then runs the test program on them,
# the folder given in BRINE_SOX_WAVS (Windows form).
#   sox_wavs.sh <wavfiles_tests.exe>
set -u
exe=${1:?test program}
here=$(cd "$(dirname "$0")" && pwd)
sox=/usr/bin/sox
if [ ! -x "$sox" ]; then
  echo "sox_wavs: $sox is missing (tools/setup.sh installs Debian's sox)" >&2
  exit 1
fi
dir=$(mktemp -d "${BRINE_BUILD_DIR:-/tmp}/sox_wavs.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "sox_wavs: $*" >&2
  exit 1
}

# make NAME RATE CHANNELS BITS ENCODING FRAMES [pipe]: a sine of FRAMES frames.
make() {
  local out=$dir/$1.wav
  local args=(-V1 -r "$2" -c "$3" -n -b "$4" -e "$5")
  if [ "${7:-}" = pipe ]; then
    "$sox" "${args[@]}" -t wav - synth "$6"s sine 440 | cat >"$out" || fail "sox could not write $1 to a pipe"
  else
    "$sox" "${args[@]}" -t wavpcm "$out" synth "$6"s sine 440 || fail "sox could not write $1"
  fi
}

make s16_stereo 22050 2 16 signed 2205
make s16_mono 44100 1 16 signed 2205
make u8_mono 11025 1 8 unsigned 2205
make u8_stereo 8000 2 8 unsigned 1000
make pipe_s16_stereo 22050 2 16 signed 2205 pipe
make pipe_u8_mono 11025 1 8 unsigned 2205 pipe
make pipe_s16_mono 44100 1 16 signed 2205 pipe
# sox writes the extensible header itself for more than 16 bits.
"$sox" -V1 -r 22050 -c 2 -n -b 24 -e signed -t wav "$dir/s24_stereo_extensible.wav" synth 100s sine 440 ||
  fail "sox could not write a 24-bit file"
for sub in pcm float bformat; do
  python3 "$here/patch_wav.py" extensible "$sub" "$dir/s16_stereo.wav" "$dir/s16_stereo_extensible_$sub.wav" ||
    fail "cannot make the extensible $sub file"
done
python3 "$here/patch_wav.py" open "$dir/pipe_s16_mono.wav" "$dir/open_s16_mono.wav" || fail "cannot open the sizes"
head -c 5003 "$dir/s16_stereo.wav" >"$dir/short_s16_stereo.wav"
head -c 1000 "$dir/u8_mono.wav" >"$dir/short_u8_mono.wav"
head -c 3001 "$dir/pipe_s16_stereo.wav" >"$dir/short_pipe_s16_stereo.wav"
head -c 30 "$dir/s16_stereo.wav" >"$dir/cut_format.wav"

for f in s16_stereo s16_mono u8_mono u8_stereo pipe_s16_stereo pipe_u8_mono open_s16_mono \
  s16_stereo_extensible_pcm short_s16_stereo short_u8_mono short_pipe_s16_stereo; do
  "$sox" -V1 "$dir/$f.wav" -t raw -e signed -b 16 "$dir/$f.raw" || fail "sox cannot decode $f.wav"
done

windows=$(printf 'Z:%s' "$dir" | tr / '\\')
BRINE_SOX_WAVS=$windows bash "$here/../harness/gtest-run.sh" "$exe"
