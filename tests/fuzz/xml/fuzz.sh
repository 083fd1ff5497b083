# The XML layer over TinyXML and its writer; read by tests/fuzz/run.sh.
FUZZ_RUNS=(fuzz_xml)
FUZZ_MAX_LEN=65536
fuzz_build() { bash "$fdir/build.sh" "$1" "$2/third_party/tinyxml"; }
fuzz_corpus() {
  local c="$2/corpus"
  mkdir -p "$c"
  printf '<?xml version="1.0" encoding="windows-1251"?><!--c--><a x="1" y=%s>t&amp;<b/>u<![CDATA[<&>]]></a>' "'\"'" >"$c/seed1"
  printf '<Ini><Section name="S"><Key name="k">v</Key></Section></Ini>' >"$c/seed2"
  printf '<r a=b>&#x41;&#65;&lt;<?pi?><!DOCTYPE x>\n\t text </r><!--after-->' >"$c/seed3"
  printf '<config\n\ta="1"\n\tb="x" />\n' >"$c/seed4"
  echo "$c"
}
