#!/usr/bin/env bash
# packtool's output round-trips through VfsLoadFile byte for byte: a small
# data folder (text, binary, empty, nested, mixed-case names) is packed under
# Wine, the loose files are moved away, and packtool_check loads every name
# from the pack alone.
set -euo pipefail
build=${BRINE_BUILD_DIR:?}
work=$(mktemp -d "$build/packtool_roundtrip.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p data/levels data/Models/Deep
python3 - <<'PY'
import random
random.seed(5)
open('data/settings.xml', 'w').write('<settings>\n' + ''.join('\t<v n="%d" />\n' % i for i in range(3000)) + '</settings>\n')
open('data/levels/level0.xml', 'w').write('<level />\n')
open('data/Models/Deep/Hero.SAM', 'wb').write(bytes(random.getrandbits(8) for _ in range(200000)))
open('data/empty.txt', 'wb').close()
open('data/a', 'wb').write(b'x')
PY
names=('data\settings.xml' 'data\levels\level0.xml' 'data\Models\Deep\Hero.SAM' 'data\empty.txt' 'data\a')
"$BRINE_WINE" "$build/tools/packtool/packtool.exe" 'data\delver.dat' data
mkdir expected
mv data expected/data
mkdir data
mv expected/data/delver.dat data/
"$BRINE_WINE" "$build/tests/files/packtool_check.exe" 'data\delver.dat' "${names[@]}"
