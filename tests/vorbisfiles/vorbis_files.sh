#!/usr/bin/env bash
# Writes a stereo and a mono sine with sox, encodes both with oggenc and
# makes make_vorbis.py's shapes of each in a temporary folder; every file
# that oggdec decodes gets its samples beside it (NAME.raw, signed 16-bit),
# a file oggdec refuses none. Then runs the test program on them, the
# folder given in BRINE_VORBIS_FILES (Windows form).
#   vorbis_files.sh <vorbisfiles_tests.exe>
set -u
exe=${1:?test program}
here=$(cd "$(dirname "$0")" && pwd)
for tool in sox oggenc oggdec; do
  if [ ! -x "/usr/bin/$tool" ]; then
    echo "vorbis_files: /usr/bin/$tool is missing (tools/setup.sh installs Debian's sox and vorbis-tools)" >&2
    exit 1
  fi
done
dir=$(mktemp -d "${BRINE_BUILD_DIR:-/tmp}/vorbis_files.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "vorbis_files: $*" >&2
  exit 1
}

# 0.5 s at 44,100 Hz (22,050 frames): two tones on the stereo file's sides.
/usr/bin/sox -V1 -r 44100 -c 2 -n -b 16 -e signed "$dir/stereo.wav" synth 0.5 sine 440 sine 660 ||
  fail "sox could not write the stereo file"
/usr/bin/sox -V1 -r 44100 -c 1 -n -b 16 -e signed "$dir/mono.wav" synth 0.5 sine 300 ||
  fail "sox could not write the mono file"
for f in stereo mono; do
  /usr/bin/oggenc -Q --serial 1 -q 2 -o "$dir/$f.ogg" "$dir/$f.wav" || fail "oggenc could not encode $f.wav"
  rm -f "$dir/$f.wav"
  python3 "$here/make_vorbis.py" "$dir/$f.ogg" "$dir/${f}_" || fail "cannot make the shapes of $f.ogg"
done
for ogg in "$dir"/*.ogg; do
  # oggdec leaves an empty output file behind when it refuses one.
  /usr/bin/oggdec -Q -R -o "${ogg%.ogg}.raw" "$ogg" 2>/dev/null || rm -f "${ogg%.ogg}.raw"
done

windows=$(printf 'Z:%s' "$dir" | tr / '\\')
BRINE_VORBIS_FILES=$windows bash "$here/../harness/gtest-run.sh" "$exe"
