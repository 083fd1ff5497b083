# The game world: the level and rules readers, the entity dispatch, play
# and the foes; read by tests/fuzz/run.sh. Seeds are written here, and the
# project's own levels and rules seed their readers.
FUZZ_RUNS=(fuzz_level fuzz_rules fuzz_entities fuzz_play fuzz_foes)
FUZZ_MAX_LEN=16384
fuzz_build() { bash "$fdir/build.sh" "$1" "$2/third_party/tinyxml"; }
fuzz_corpus() {
  local c="$2/corpus_$1" top=$3
  mkdir -p "$c"
  case "$1" in
    fuzz_level)
      cp "$top"/data/levels/*.xml "$top/data/menuLevel.xml" "$c/"
      printf '<level><sizes x="3" y="2"/><ground r0="*x*" r1="**"/><items r0="1dm"/><antItem x="1" y="0" git="fish3"/><rules val="1"><itemLife prob="30"/></rules></level>' >"$c/seed1"
      ;;
    fuzz_rules)
      cp "$top/data/rules.xml" "$c/"
      printf '<rules><difficulty val="0" numPirates="2"><itemSpeed prob="300000" max="2" ttl="9"/></difficulty><difficulty val="1" name="b"/></rules>' >"$c/seed1"
      ;;
    fuzz_entities)
      printf '<entities><entity class="Light" id="diamond" radius="20" color="ff00ff00" ttl="5" flare="1"/><entity class="Model" id="pirate" file="p.sam"/><entity class="Sound" id="bagDrop" file="x.wav"/><entity class="Mesh" id="chest"/></entities>' >"$c/seed1"
      ;;
    fuzz_play)
      head -c 800 /dev/zero | tr '\0' '\001' >"$c/seed1"
      head -c 900 /dev/zero | tr '\0' '\125' >"$c/seed2"
      ;;
    fuzz_foes)
      head -c 600 /dev/zero | tr '\0' '\001' >"$c/seed1"
      printf '\x06\x04\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x00\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x08\x00\x00\x00\x03\x01\x01\x03\x00\x04\x01\x00\x03\x02\x02\x00\x05\x00\x00\x04\x00\x02\x00\x01\x05\x01\x03\x00' >"$c/seed2"
      ;;
  esac
  echo "$c"
}
