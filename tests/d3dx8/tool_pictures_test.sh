#!/usr/bin/env bash
# BMP, TGA, PNG and JPEG files as image tools write them, through the D3DX
# layer. Debian's ImageMagick writes every variant now (the BMP variants it
# cannot write, picture_variants.py rewrites from files it did write; the
# JPEG with restart markers, libjpeg-turbo's jpegtran from a file it wrote)
# and decodes each file to RGBA itself; the ToolPictures cases of the D3DX
# test program then load each file into a texture, which must hold
# ImageMagick's pixels, and must refuse copies cut to half their size and to
# 20 bytes, copies of the packed ones whose headers claim 16384 x 16384
# pixels, at no more memory than their data's, and the JPEG files that
# jpeg_shapes.py makes to hurt a decoder.
#   tool_pictures_test.sh <d3dx8_tests.exe> <jpegtran.exe>
set -euo pipefail
exe=${1:?test program}
jpegtran=${2:?jpegtran program}
here=$(cd "$(dirname "$0")" && pwd)
convert=/usr/bin/convert-im6.q16
[ -x "$convert" ] || { echo "FAIL: $convert is missing (tools/setup.sh installs ImageMagick)"; exit 1; }
work=$(mktemp -d "${BRINE_BUILD_DIR:-/tmp}/d3dx8_pictures.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
variants() { python3 "$here/picture_variants.py" "$@"; }

# 141 x 11 (an odd width pads BMP rows; runs longer than a packet holds),
# no symmetry: a colour picture whose neighbours differ, with a flat band
# for the runs, and the same with an alpha ramp.
"$convert" -size 141x11 xc:black -channel R -fx 'i/(w-1)' -channel G -fx 'j/(h-1)' -channel B -fx '(i+2*j)%5/4' \
  +channel -fill '#336699' -draw 'rectangle 3,2 138,5' -alpha off -depth 8 colour.png
"$convert" colour.png -alpha set -channel A -fx '(i+j)/(w+h-2)' +channel alpha.png

# file, picture, format prefix (- for none), options; then the header
# fields that show ImageMagick wrote the variant meant.
while read -r file picture prefix options; do
  [ "$prefix" = - ] && prefix=
  # shellcheck disable=SC2086  # options are words
  "$convert" "$picture" $options "$prefix$file"
done <<'EOF'
tga24.tga colour.png - -compress None
tga24_rle.tga colour.png - -compress RLE
tga32.tga alpha.png - -compress None
tga32_rle.tga alpha.png - -compress RLE
tga_mapped.tga colour.png - -type Palette -compress None
tga_mapped_rle.tga colour.png - -type Palette -compress RLE
tga_grey.tga colour.png - -colorspace Gray -compress None
tga_grey_rle.tga colour.png - -colorspace Gray -compress RLE
tga_top_left.tga colour.png - -orient TopLeft
tga_top_right.tga colour.png - -orient TopRight
tga_bottom_right_rle.tga colour.png - -orient BottomRight -compress RLE
bmp1.bmp colour.png BMP3: -colors 2 -compress None
bmp4.bmp colour.png BMP3: -colors 16 -compress None
bmp8.bmp colour.png BMP3: -type Palette -compress None
bmp8_rle.bmp colour.png BMP3: -type Palette -compress RLE
bmp8_rle_v5.bmp colour.png BMP: -type Palette -compress RLE
bmp8_os2.bmp colour.png BMP2: -type Palette
bmp24_os2.bmp colour.png BMP2: -type TrueColor
bmp555.bmp colour.png BMP: -define bmp:subtype=RGB555
bmp565.bmp colour.png BMP: -define bmp:subtype=RGB565
bmp1555.bmp alpha.png BMP: -define bmp:subtype=ARGB1555
bmp24.bmp colour.png BMP3: -type TrueColor
bmp24_v5.bmp colour.png BMP: -type TrueColor
bmp32.bmp alpha.png BMP3: -define bmp3:alpha=true
bmp32_v5.bmp alpha.png BMP: -type TrueColorAlpha
alpha.png alpha.png PNG32: -interlace PNG
picture.jpg colour.png JPEG: -quality 95 -sampling-factor 1x1
jpeg_grey.jpg colour.png JPEG: -colorspace Gray -quality 90
jpeg_420.jpg colour.png JPEG: -quality 90 -sampling-factor 2x2
jpeg_422.jpg colour.png JPEG: -quality 90 -sampling-factor 2x1
jpeg_progressive.jpg colour.png JPEG: -quality 90 -sampling-factor 2x2 -interlace JPEG
small_grey.jpg colour.png JPEG: -crop 8x8+0+0 -colorspace Gray -quality 90
EOF
# Wine's own processes may hold on to a pipe: jpegtran's output goes to a file.
"${BRINE_WINE:?}" "$jpegtran" -restart 1B -outfile jpeg_restart.jpg jpeg_420.jpg >jpegtran.log 2>&1 || true
[ -s jpeg_restart.jpg ] || { cat jpegtran.log; echo "FAIL: jpegtran wrote no jpeg_restart.jpg"; exit 1; }
shapes() { python3 "$here/jpeg_shapes.py" "$@"; }
while read -r file fields; do
  # shellcheck disable=SC2086
  shapes is "$file" $fields
done <<'EOF'
picture.jpg sof=0xc0 components=3 sampling=1x1 restart=0 scans=1
jpeg_grey.jpg sof=0xc0 components=1 restart=0 scans=1
jpeg_420.jpg sof=0xc0 components=3 sampling=2x2 scans=1
jpeg_422.jpg sof=0xc0 components=3 sampling=2x1 scans=1
jpeg_progressive.jpg sof=0xc2 components=3 sampling=2x2
jpeg_restart.jpg sof=0xc0 components=3 sampling=2x2 restart=1 scans=1
small_grey.jpg sof=0xc0 components=1 scans=1
EOF
shapes is jpeg_progressive.jpg scans=1 2>/dev/null && { echo "FAIL: jpeg_progressive.jpg has one scan"; exit 1; }
while read -r file fields; do
  # shellcheck disable=SC2086
  variants is "$file" $fields
done <<'EOF'
tga24.tga type=2 bits=24 descriptor=0
tga24_rle.tga type=10 bits=24 descriptor=0
tga32_rle.tga type=10 bits=32 descriptor=8
tga_mapped.tga type=1 bits=8
tga_mapped_rle.tga type=9 bits=8
tga_grey_rle.tga type=11 bits=8
tga_top_left.tga descriptor=0x20
tga_top_right.tga descriptor=0x30
tga_bottom_right_rle.tga type=10 descriptor=0x10
bmp1.bmp header=40 bits=1 compression=0
bmp4.bmp header=40 bits=4 compression=0
bmp8.bmp header=40 bits=8 compression=0
bmp8_rle.bmp header=40 bits=8 compression=1
bmp8_rle_v5.bmp header=124 bits=8 compression=1
bmp8_os2.bmp header=12 bits=8
bmp24_os2.bmp header=12 bits=24
bmp555.bmp header=124 bits=16 compression=3
bmp565.bmp header=124 bits=16 compression=3
bmp1555.bmp header=124 bits=16 compression=3
bmp32.bmp header=40 bits=32 compression=0
bmp32_v5.bmp header=124 bits=32 compression=3
EOF
while read -r file how source; do
  variants "$how" "$source" "$file"
done <<'EOF'
bmp24_top_down.bmp top-down bmp24.bmp
bmp8_top_down.bmp top-down bmp8.bmp
bmp32_v4.bmp v4 bmp32_v5.bmp
bmp4_rle.bmp rle bmp4.bmp
bmp4_rle_skips.bmp rle-skips bmp4.bmp
bmp8_rle_skips.bmp rle-skips bmp8.bmp
EOF

# ImageMagick keeps a TGA's rows in the order of the file and takes the
# origin's corner as the picture's orientation, which -auto-orient applies:
# its reading of every file is taken with it. It reads a 1-bit alpha as 128,
# which a threshold makes 255 again. JPEG decoders may differ by a few
# levels.
: >cases.txt
for file in *.tga *.bmp alpha.png *.jpg; do
  alpha=()
  case $file in bmp1555.bmp) alpha=(-channel A -threshold 50% +channel) ;; esac
  tolerance=0
  case $file in *.jpg) tolerance=4 ;; esac
  "$convert" "$file" -auto-orient "${alpha[@]}" -depth 8 "rgba:$file.rgba"
  size=$("$convert" "$file" -format '%w %h' info:)
  echo "load $file $size $file.rgba $tolerance" >>cases.txt
  bytes=$(stat -c %s "$file")
  head -c $((bytes / 2)) "$file" >"$file.half"
  head -c 20 "$file" >"$file.20"
  echo "refuse $file.half" >>cases.txt
  echo "refuse $file.20" >>cases.txt
done

# Files made to hurt a decoder, from the small grey one; each refused with
# a cause that names the fault.
while read -r shape cause; do
  shapes "$shape" small_grey.jpg "$shape.jpeg"
  echo "hostile $shape.jpeg $cause" >>cases.txt
done <<'EOF'
undefined-ac AC Huffman table 0, which no DHT segment defined
huffman-overflow Bogus Huffman table definition
huge-frame missing SOS marker
EOF

for file in tga24_rle.tga tga32_rle.tga tga_mapped_rle.tga tga_grey_rle.tga bmp8_rle.bmp bmp8_rle_v5.bmp \
  bmp4_rle.bmp bmp8_rle_skips.bmp; do
  variants claim "$file" "$file.claim"
  echo "claim $file.claim" >>cases.txt
done
echo "$(grep -c '^load' cases.txt) files, $(grep -c '^refuse' cases.txt) cut copies," \
  "$(grep -c '^claim' cases.txt) copies claiming a huge picture, $(grep -c '^hostile' cases.txt) hostile files"

folder=$(printf 'Z:%s' "$work" | tr / '\\')
set +e
out=$(BRINE_D3DX8_PICTURES=$folder bash "$(dirname "${BRINE_WINE:?}")/gtest-run.sh" "$exe" \
  '--gtest_filter=ToolPictures.*' 2>&1)
rc=$?
set -e
echo "$out"
[ $rc = 0 ] || exit 1
# Every case must have run, not skipped.
echo "$out" | grep -q '^\[  PASSED  \] 4 tests' || { echo "FAIL: the ToolPictures cases did not run"; exit 1; }
exit 0
