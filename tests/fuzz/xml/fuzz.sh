# The XML layer over TinyXML, its scan of nesting and attributes and its
# writer; read by tests/fuzz/run.sh. Inputs reach far past the nesting bound
# (256 levels take 771 bytes) and the attribute bound (1025 attributes take
# about 10 KB), and across the 0xFFFF-byte read pieces.
FUZZ_RUNS=(fuzz_xml)
FUZZ_MAX_LEN=131072
fuzz_build() { bash "$fdir/build.sh" "$1" "$2/third_party/tinyxml"; }
fuzz_corpus() {
  local c="$2/corpus"
  mkdir -p "$c"
  printf '<?xml version="1.0" encoding="windows-1251"?><!--c--><a x="1" y=%s>t&amp;<b/>u<![CDATA[<&>]]></a>' "'\"'" >"$c/seed1"
  printf '<Ini><Section name="S"><Key name="k">v</Key></Section></Ini>' >"$c/seed2"
  printf '<r a=b>&#x41;&#65;&lt;<?pi?><!DOCTYPE x>\n\t text </r><!--after-->' >"$c/seed3"
  printf '<config\n\ta="1"\n\tb="x" />\n' >"$c/seed4"
  # Nesting at the bound and one level past it, and deep texts whose ends
  # hide where the scan must read as the parser does.
  nest() { local i; for ((i = 0; i < $1; i++)); do printf '%s' "$2"; done; }
  { printf '\xef\xbb\xbf'; nest 256 '<a>'; nest 256 '</a>'; } >"$c/seed5"
  { nest 257 '<a>'; nest 257 '</a>'; } >"$c/seed6"
  nest 300 "<a v=\"/>\" w='</a>'><!-- </a> --><![CDATA[</a>]]><?xml version=\"></a>\"?>&#x</a>x;" >"$c/seed7"
  # An element at the attribute bound and one past it, the second with a
  # repeated attribute before the bound (the parser's error comes first).
  wide() { local i; printf '<r'; for ((i = 0; i < $1; i++)); do printf ' a%d="%s"' "$i" "$2"; done; printf '/>'; }
  wide 1024 'v=w' >"$c/seed8"
  { printf '<a><b>'; wide 1025 '' | sed 's/ a9=/ a1=/'; printf '</b></a>'; } >"$c/seed9"
  echo "$c"
}
