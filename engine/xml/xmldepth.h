// What the XML layer checks in a text before TinyXML parses it.
//
// TinyXML parses an element's children by calling itself once per level of
// nesting, and the tree's release and the engine's writer recurse the same
// way: a file nested deeply enough would run any of them past the stack.
// TinyXML also compares each attribute it reads with every one before it on
// the same element, so the time one element takes grows with the square of
// its attributes. The scan below follows the parser's own reading of the
// text with counters in place of the calls and stops where the text first
// passes either bound, so such a file is refused before the parse.
//
// Depends on the C library only, so it also builds natively.
#pragma once

#include <stddef.h>

// The largest nesting limit the scan takes (it keeps one pointer a level).
const unsigned XML_NESTING_SCAN_MAX = 1024;

struct XmlScan
{
    // The deepest element nesting and the most attributes on one element in
    // the text the scan read (before stop, when it stopped at a bound): 1
    // for a root without child elements, 0 for a text without elements.
    // Never less than the parser's figures, also on a text the parser
    // refuses (the scan may read on past its error).
    unsigned depth;
    unsigned attributes;
    // Where the text first passes a bound: at the '<' of an element one
    // level past the nesting limit, or (tooWide) at the first attribute past
    // the attribute limit; null when it keeps within both.
    const char* stop;
    bool tooWide;
    // The elements open at stop, outermost first (a wide one included), by
    // the start of their names.
    unsigned open;
    const char* names[XML_NESTING_SCAN_MAX];
};

// Scans text as TinyXML's parse of it reads it (legacy encoding, blanks
// kept, as the XML layer parses) for nestingLimit levels of elements (at
// most XML_NESTING_SCAN_MAX) and attributeLimit attributes on one element.
void XmlScanText(const char* text, unsigned nestingLimit, unsigned attributeLimit, XmlScan& scan);

// The text of a scan that stopped at a bound, completed: the bytes before
// scan.stop, then "/>" when it stopped in a start tag and an end tag for
// each open element, innermost first. The parser reads it exactly as it
// reads text up to the stop, and takes the rest without an error: an error
// in its parse lies before the stop, where the parser would also stop on
// text itself. XmlCompletedLength gives its length without the zero that
// XmlWriteCompleted writes after it into out.
size_t XmlCompletedLength(const char* text, const XmlScan& scan);
void XmlWriteCompleted(const char* text, const XmlScan& scan, char* out);

// text after a leading UTF-8 byte-order mark (EF BB BF), or text itself.
const char* XmlSkipByteOrderMark(const char* text);
