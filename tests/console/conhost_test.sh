#!/usr/bin/env bash
# End-to-end check of the engine core through the console test host: a
# fixture folder with loose files and a pack made by packtool; the config
# exists only inside the pack at first, the host saves it as a loose file,
# and a second run loads that file back to the same values and saves it
# byte for byte again.
#   conhost_test.sh <conhost.exe> <packtool.exe>
set -euo pipefail
conhost=${1:?conhost.exe}
packtool=${2:?packtool.exe}
work="$BRINE_BUILD_DIR/tests/console/conhost_fixture"
rm -rf "$work"
mkdir -p "$work/game/data" "$work/stage/data"

cat > "$work/stage/data/config.cfg" <<'EOF'
<?xml version="1.0" encoding="windows-1251" standalone="yes" ?>
<config sndVolume="33" vidWidth="1024" keyUp="200"
	pathToSchema="say &quot;hi&quot; 'x' &lt;b&gt; &amp; more" />
EOF
printf 'packed text\nsecond line\n' > "$work/stage/data/readme.txt"
printf 'loose text\n' > "$work/game/data/loose.txt"
(cd "$work/stage" && "$BRINE_WINE" "$packtool" '..\game\data\delver.dat' data > packtool.out 2>&1) || {
  cat "$work/stage/packtool.out"; echo "packtool failed"; exit 1; }

fail=0
check() {  # name expected-file actual-file
  if ! diff -u "$2" "$3"; then echo "FAILED: $1"; fail=1; fi
}

cd "$work/game"
"$BRINE_WINE" "$conhost" -width 1024 -cat 'data\readme.txt' -cat 'data\loose.txt' \
  '/vidWidth 800' '/con_CVarList' '/vidTexLodBias' '/sndVolume 50' '/pathToSchema' 'hello' \
  > run1.out 2> run1.err || { echo "run 1 exit code $?"; cat run1.out run1.err; exit 1; }
cat > run1.expected <<'EOF'
== console ==
/vidWidth 800
vidWidth is a read-only variable
"vidWidth" = "1024" default: "640"
/con_CVarList
codePageName
debugMode
gammaBrightness
gammaContrast
gammaGamma
musEnable
musVolume
pathToResource
pathToSchema
sndEnable
sndVolume
vidAdapter
vidBehaviour
vidBkFormat
vidCompressedTextures
vidDsFormat
vidFullScreen
vidHeight
vidLowDetails
vidMaxLights
vidMaxTexSize
vidRefresh
vidTexLodBias
vidVSync
vidWidth
vidZBias
/vidTexLodBias
"vidTexLodBias" = "-1.0" default: "-1.0"
/sndVolume 50
sndVolume changed to "50"
/pathToSchema
"pathToSchema" = "say "hi" 'x' <b> & more" default: "data\if\uiSchema2.xml"
hello
== saved ==
== data\readme.txt (24 bytes) ==
packed text
second line
== data\loose.txt (11 bytes) ==
loose text
EOF
check "first run output" run1.expected run1.out
[ -f data/config.cfg ] || { echo "FAILED: no loose data/config.cfg was saved"; exit 1; }
cp data/config.cfg config.run1

# The saved file lists the 26 engine variables and keyUp, a pair of the file
# that no variable of the tool holds, in byte order of their names.
grep -o '^	[A-Za-z0-9_]*=' config.run1 | tr -d '\t=' > names.saved
LC_ALL=C sort names.saved > names.sorted
check "saved names in byte order" names.sorted names.saved
[ "$(wc -l < names.saved)" -eq 27 ] || { echo "FAILED: $(wc -l < names.saved) names saved"; fail=1; }
grep -q 'keyUp="200"' config.run1 || { echo "FAILED: the pair keyUp was not kept"; fail=1; }

printf '/sndVolume\n/vidWidth\n/pathToSchema\n' | "$BRINE_WINE" "$conhost" -width 1024 \
  > run2.out 2> run2.err || { echo "run 2 exit code $?"; cat run2.out run2.err; exit 1; }
cat > run2.expected <<'EOF'
== console ==
/sndVolume
"sndVolume" = "50" default: "18"
/vidWidth
vidWidth is a read-only variable
"vidWidth" = "1024" default: "640"
/pathToSchema
"pathToSchema" = "say "hi" 'x' <b> & more" default: "data\if\uiSchema2.xml"
== saved ==
EOF
check "second run output" run2.expected run2.out
check "config saved again unchanged" config.run1 data/config.cfg

# Without any config start-up fails with its line.
rm data/config.cfg data/delver.dat
set +e
"$BRINE_WINE" "$conhost" '/con_Test' > run3.out 2> run3.err
code=$?
set -e
[ "$code" -eq 1 ] || { echo "FAILED: exit code $code without a config"; fail=1; }
printf 'Cannot open cfg: data\\config.cfg\n' > run3.expected
check "missing config" run3.expected run3.out
grep -q "Console:: cannot load data\\\\config.cfg err: ReadXmlFile: Cannot open file data\\\\config.cfg" log.txt \
  || { echo "FAILED: log lacks the load failure"; cat log.txt; fail=1; }

exit $fail
