#!/usr/bin/env bash
# samtool and psystool from the command line: a description becomes a file
# with the right header, and a broken description fails with exit code 1
# and one line naming its line number.
set -euo pipefail
build=${BRINE_BUILD_DIR:?}
work=$(mktemp -d "$build/writers_cli.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cat > fish.txt <<'TXT'
# a fish of two bones
texture fish.tga
bone body - 0 0 0  0 0 0 1
bone tail body -10 0 0  0 0 0 1
mesh tail skinned
vertex -10 0 0  0 1 0  0 0  body 0.5 tail 0.5
vertex -20 5 0  0 1 0  1 0  tail 1
vertex -20 -5 0  0 1 0  1 1  tail 1
triangle 0 1 2
animation MOVE_HORZ 80
frame
key tail -10 0 0  0 0 0 1
frame
key tail -10 0 0  0 0 0.2 0.98
TXT
cat > bubbles.txt <<'TXT'
colour 0 0x00FFFFFF
colour 19 0x00000000
life 1 2
velocity box 0 0 0 0  10 20 0 0  0 0 0 0
texture data\fx\bubble.tga
TXT
"$BRINE_WINE" "$build/tools/samtool/samtool.exe" fish.txt fish.sam
"$BRINE_WINE" "$build/tools/psystool/psystool.exe" bubbles.txt bubbles.psys
python3 - <<'PY'
import struct
sam = open('fish.sam', 'rb').read()
assert sam[:8] == b'ecbnt,t\0', sam[:8]
count = struct.unpack_from('<I', sam, 8)[0]
ids = [struct.unpack_from('<I', sam, 12 + 16 * i)[0] for i in range(count)]
assert {1, 2, 3, 5, 0xF001, 0xF002} <= set(ids), ids
psys = open('bubbles.psys', 'rb').read()
assert psys[:5] == b'PSYS\x14', psys[:5]
n = struct.unpack_from('<H', psys, 471)[0]
assert psys[473:473 + n] == b'data\\fx\\bubble.tga' and len(psys) == 473 + n
PY
printf 'bone a - 0 0 0 0 0 0 1\nmesh b wobbly\n' > bad.txt
if "$BRINE_WINE" "$build/tools/samtool/samtool.exe" bad.txt bad.sam 2> err.txt; then
  echo "samtool accepted a broken description"; exit 1
fi
grep -q "line 2" err.txt || { cat err.txt; exit 1; }
printf 'life 1\n' > bad.txt
if "$BRINE_WINE" "$build/tools/psystool/psystool.exe" bad.txt bad.psys 2> err.txt; then
  echo "psystool accepted a broken description"; exit 1
fi
grep -q "line 1" err.txt || { cat err.txt; exit 1; }
echo "writers ok"
