#!/usr/bin/env bash
# Makes the game's data in GEN_DIR and packs it into GEN_DIR/delver.dat.
#   make_run_data.sh SOURCE_DIR GEN_DIR EMULATOR PACKTOOL [SAMTOOL PSYSTOOL]
# SAMTOOL and PSYSTOOL may be "-" when those tools are not part of the build.
set -eu
src=$1 gen=$2 emu=$3 packtool=$4 samtool=${5:--} psystool=${6:--}
rm -rf "$gen"
mkdir -p "$gen"
python3 -B "$src/tools/datagen/make_media.py" "$gen"
# The GUI skin pieces and the cursor face named by data\if and data\cursors.
python3 -B "$src/tools/datagen/guigen.py" "$src/tools/datagen/guiskin.txt" "$gen"
# The committed sources: XML files and level files.
(cd "$src/data" && find . -type f ! -name 'config.default.cfg' -print0 | sort -z |
  while IFS= read -r -d '' f; do mkdir -p "$gen/data/$(dirname "$f")"; cp "$f" "$gen/data/$f"; done)
oggenc -Q --serial 1 -q 2 -o "$gen/data/sounds/bubbles4.ogg" "$gen/bubbles4.wav"
# Many short tool runs: one wineserver for all of them, kept a few seconds
# after the last, so that each run starts in a fraction of a second.
if [ "$samtool" != - ]; then
  eval "$(bash "$(dirname "$emu")/wine-env.sh" vars "$(dirname "$gen")")"
  server=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
  [ -x "$server" ] || server=/usr/lib/wine/wineserver
  "$server" -p5 >/dev/null 2>&1 </dev/null || true
fi
# convert TOOL FOLDER EXT: each GEN_DIR/src/FOLDER/NAME.txt through TOOL into
# GEN_DIR/data/FOLDER/NAME.EXT; nothing when TOOL is "-".
convert() {
  [ "$1" != - ] || return 0
  for d in "$gen/src/$2"/*.txt; do
    n=$(basename "$d" .txt)
    mkdir -p "$gen/data/$2"
    (cd "$gen" && "$emu" "$1" "src\\$2\\$n.txt" "data\\$2\\$n.$3")
  done
}
convert "$samtool" models sam
convert "$psystool" ps psys
mkdir -p "$gen/pack"
(cd "$gen" && "$emu" "$packtool" "pack\\delver.dat" data)
