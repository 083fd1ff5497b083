// What the XML layer checks in a text before TinyXML parses it.
//
// TinyXML parses an element's children by calling itself once per level of
// nesting, and the tree's release and the engine's writer recurse the same
// way: a file nested deeply enough would run any of them past the stack. The
// scan below follows the parser's own reading of the text with a counter in
// place of the calls, so such a file is refused before the parse.
//
// Depends on the C library only, so it also builds natively.
#pragma once

// The largest limit the scan below takes (it keeps one pointer a level).
const unsigned XML_NESTING_SCAN_MAX = 1024;

// The deepest element nesting TinyXML's parse of text reaches (legacy
// encoding, blanks kept, as the XML layer parses): 1 for a root without
// child elements, 0 for a text without elements. Never less than the
// parser's depth, also on a text the parser refuses. The scan stops at one
// level past limit (at most XML_NESTING_SCAN_MAX), which it then gives.
unsigned XmlNestingDepth(const char* text, unsigned limit);

// text after a leading UTF-8 byte-order mark (EF BB BF), or text itself.
const char* XmlSkipByteOrderMark(const char* text);
