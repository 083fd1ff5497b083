# The console's configuration file (data\config.cfg: pairs, escapes and
# pending values) and XmlIni (an ini file, then after a zero byte a script
# of sets), both over the XML layer; read by tests/fuzz/run.sh. The shipped
# default configuration seeds the first (also behind a byte-order mark, and
# nested past the XML layer's bound of 256 levels), small ini files the
# second.
FUZZ_RUNS=(fuzz_config fuzz_xmlini)
FUZZ_MAX_LEN=65536
FUZZ_FLAGS=(-timeout=10)
fuzz_build() { bash "$fdir/build.sh" "$1" "$2/third_party/tinyxml"; }
fuzz_corpus() {
  local c="$2/corpus_$1" top=$3
  mkdir -p "$c"
  case "$1" in
    fuzz_config)
      cp "$top/data/config.default.cfg" "$c/"
      printf '<config a="&quot;x&amp;y&lt;" b=%s c="" sndVolume="abc" d="7" later="1" />' "'q\"'" >"$c/seed1"
      printf '<?xml version="1.0"?>\n<!--config-->\n<config\n\tvidWidth="1024"\n\thi0="Me|100"\n\tx="set" />\n' >"$c/seed2"
      { printf '\xef\xbb\xbf'; cat "$top/data/config.default.cfg"; } >"$c/seed3"
      for ((i = 0; i < 300; i++)); do printf '<config a="%d">' "$i"; done >"$c/seed4"
      ;;
    fuzz_xmlini)
      printf '<Ini><Section name="CURSOR"><Key name="FACE">arrow</Key><Key name="SIZE_X">32</Key><Key name="SPOT_X">0.5</Key></Section></Ini>' >"$c/seed1"
      printf '<Ini><Section name="S"><Key name="k">ff00ff</Key><Key name="k">second</Key><Key name="e"/></Section><Section name="s"><Key name="K"> a b </Key></Section><Section name="S"/></Ini>\000\000\000\000\004ab\001\001\001\001\002\377\002\000\100\000\000\003\000\001\002' >"$c/seed2"
      printf '<?xml version="1.0" encoding="windows-1251" standalone="yes" ?>\n<Ini>\n\t<Section\n\t\tname="S">\n\t\t<Key\n\t\t\tname="k">v<![CDATA[w]]><x />y</Key></Section></Ini>' >"$c/seed3"
      ;;
  esac
  echo "$c"
}
