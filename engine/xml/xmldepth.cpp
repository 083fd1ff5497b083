// The scan of nesting and attributes (see xmldepth.h). Each step below
// reads the text exactly as TinyXML's parser does at that point, in its
// legacy encoding: where a tag, an attribute value, an entity, a comment, a
// CDATA section, an unknown node or a declaration ends decides whether a
// later "<" opens an element or "</" closes one, so none of these rules may
// be simplified. Where the parser stops with an error the scan stops too, or
// reads on (it does not look for a repeated attribute): the parser reads no
// further after its error, so the scan never gives less than the parser's
// figures, and the completed text (XmlWriteCompleted) tells whether such an
// error comes before the stop.
#include "xmldepth.h"

#include <ctype.h>
#include <string.h>

namespace {

bool IsBlank(char c) { return isspace((unsigned char)c) || c == '\n' || c == '\r'; }

// TinyXML takes every byte from 127 up for a letter.
bool IsNameStart(char c)
{
    unsigned char b = (unsigned char)c;
    return b >= 127 || isalpha(b) || c == '_';
}

bool IsNameByte(char c)
{
    unsigned char b = (unsigned char)c;
    return b >= 127 || isalnum(b) || c == '_' || c == '-' || c == '.' || c == ':';
}

const char* SkipBlanks(const char* p)
{
    while (*p && IsBlank(*p))
        ++p;
    return p;
}

bool StartsWith(const char* p, const char* tag)
{
    while (*tag && *p == *tag) {
        ++p;
        ++tag;
    }
    return *tag == 0;
}

bool StartsWithNoCase(const char* p, const char* tag)
{
    while (*tag && *p && tolower((unsigned char)*p) == tolower((unsigned char)*tag)) {
        ++p;
        ++tag;
    }
    return *tag == 0;
}

// The end of the name at p, or null when no name starts there.
const char* SkipName(const char* p)
{
    if (!IsNameStart(*p))
        return nullptr;
    while (*p && IsNameByte(*p))
        ++p;
    return p;
}

// An entity at p ('&'): where reading goes on, or null when the parser
// fails on it. A character reference runs to the first ';' after it and is
// taken when the bytes before that ';', back to the nearest 'x' (hex) or '#'
// (decimal), are digits; whatever lies between the reference's start and
// that 'x' or '#' is skipped unread, markup included.
const char* SkipEntity(const char* p)
{
    if (p[1] == '#' && p[2]) {
        bool hex = p[2] == 'x';
        if (hex && !p[3])
            return nullptr;
        const char* end = strchr(p + (hex ? 3 : 2), ';');
        if (!end)
            return nullptr;
        for (const char* d = end - 1; *d != (hex ? 'x' : '#'); --d) {
            if (!(hex ? isxdigit((unsigned char)*d) : isdigit((unsigned char)*d)))
                return nullptr;
        }
        return end + 1;
    }
    static const char* const named[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    for (const char* name : named) {
        size_t n = strlen(name);
        if (strncmp(name, p, n) == 0)
            return p + n;
    }
    return p + 1;
}

// Text up to and including end, entities read as the parser reads them:
// where reading goes on, or null when end is not found, an entity fails or
// nothing follows end.
const char* SkipTextTo(const char* p, const char* end)
{
    while (*p && !StartsWith(p, end)) {
        p = *p == '&' ? SkipEntity(p) : p + 1;
        if (!p)
            return nullptr;
    }
    if (!*p)
        return nullptr;
    p += strlen(end);
    return *p ? p : nullptr;
}

// name = "value", 'value' or an unquoted value; null on a parse error.
const char* SkipAttribute(const char* p)
{
    p = SkipBlanks(p);
    p = SkipName(p);
    if (!p || !*p)
        return nullptr;
    p = SkipBlanks(p);
    if (*p != '=')
        return nullptr;
    p = SkipBlanks(p + 1);
    if (!*p)
        return nullptr;
    if (*p == '"')
        return SkipTextTo(p + 1, "\"");
    if (*p == '\'')
        return SkipTextTo(p + 1, "'");
    while (*p && !IsBlank(*p) && *p != '/' && *p != '>') {
        if (*p == '"' || *p == '\'')
            return nullptr;
        ++p;
    }
    return p;
}

// "<?xml" up to its '>': the three known attributes are read as attributes
// (their values may hold '>'), anything else up to a blank or '>'.
const char* SkipDeclaration(const char* p)
{
    p += 5;
    while (*p) {
        if (*p == '>')
            return p + 1;
        p = SkipBlanks(p);
        if (!*p)
            break;
        if (StartsWithNoCase(p, "version") || StartsWithNoCase(p, "encoding") || StartsWithNoCase(p, "standalone")) {
            p = SkipAttribute(p);
            if (!p)
                return nullptr;
        } else {
            while (*p && *p != '>' && !IsBlank(*p))
                ++p;
        }
    }
    return nullptr;
}

const char* SkipComment(const char* p)
{
    p += 4;
    while (*p && !StartsWith(p, "-->"))
        ++p;
    return *p ? p + 3 : p;
}

const char* SkipCdata(const char* p)
{
    p += 9;
    while (*p && !StartsWith(p, "]]>"))
        ++p;
    if (!*p)
        return nullptr;
    p += 3;
    return *p ? p : nullptr;
}

const char* SkipUnknown(const char* p)
{
    ++p;
    while (*p && *p != '>')
        ++p;
    return *p ? p + 1 : p;
}

// The length of the name at p (the start of a name).
size_t NameLength(const char* p) { return (size_t)(SkipName(p) - p); }

const char* StopAt(XmlScan& scan, const char* p, bool wide)
{
    scan.stop = p;
    scan.tooWide = wide;
    return nullptr;
}

// "</" at p: past the end tag, or null when it does not close the innermost
// open element.
const char* ReadEndTag(XmlScan& scan, const char* p)
{
    const char* name = scan.names[scan.open - 1];
    size_t length = NameLength(name);
    if (strncmp(p + 2, name, length) != 0)
        return nullptr;
    p = SkipBlanks(p + 2 + length);
    if (*p != '>')
        return nullptr;
    --scan.open;
    return p + 1;
}

// The attributes of the innermost open element from p up to "/>" (which
// closes it) or '>' (its content follows); null on a parse error or at the
// attribute past the limit.
const char* ReadAttributes(XmlScan& scan, const char* p, unsigned limit)
{
    for (unsigned count = 0;;) {
        p = SkipBlanks(p);
        if (!*p)
            return nullptr;
        if (*p == '/') {
            --scan.open;
            return p[1] == '>' ? p + 2 : nullptr;
        }
        if (*p == '>')
            return p + 1;
        if (count == limit)
            return StopAt(scan, p, true);
        p = SkipAttribute(p);
        if (!p || !*p)
            return nullptr;
        if (++count > scan.attributes)
            scan.attributes = count;
    }
}

// The element whose start tag is at p ('<' and a name start).
const char* ReadStartTag(XmlScan& scan, const char* p, unsigned nestingLimit, unsigned attributeLimit)
{
    if (scan.open == nestingLimit)
        return StopAt(scan, p, false);
    scan.names[scan.open++] = p + 1;
    if (scan.open > scan.depth)
        scan.depth = scan.open;
    return ReadAttributes(scan, SkipName(p + 1), attributeLimit);
}

// The node (or text) at p: where the next one may start, or null where the
// scan stops.
const char* ReadNode(XmlScan& scan, const char* p, unsigned nestingLimit, unsigned attributeLimit)
{
    if (*p != '<') {
        // Outside the root the parser stops at anything but a node.
        if (scan.open == 0)
            return nullptr;
        p = SkipTextTo(p, "<");
        return p ? p - 1 : nullptr;  // the '<' starts the next node
    }
    if (scan.open > 0 && p[1] == '/')
        return ReadEndTag(scan, p);
    if (StartsWithNoCase(p, "<?xml"))
        return SkipDeclaration(p);
    if (StartsWith(p, "<!--"))
        return SkipComment(p);
    if (StartsWith(p, "<![CDATA["))
        return SkipCdata(p);
    if (!IsNameStart(p[1]))  // "<!" and the rest
        return SkipUnknown(p);
    return ReadStartTag(scan, p, nestingLimit, attributeLimit);
}

}  // namespace

void XmlScanText(const char* text, unsigned nestingLimit, unsigned attributeLimit, XmlScan& scan)
{
    if (nestingLimit > XML_NESTING_SCAN_MAX)
        nestingLimit = XML_NESTING_SCAN_MAX;
    scan.depth = 0;
    scan.attributes = 0;
    scan.stop = nullptr;
    scan.tooWide = false;
    scan.open = 0;
    // p: where the next node of the innermost open element (or of the
    // document) may start, blanks skipped.
    for (const char* p = SkipBlanks(text); p && *p;) {
        p = ReadNode(scan, p, nestingLimit, attributeLimit);
        if (p)
            p = SkipBlanks(p);
    }
}

size_t XmlCompletedLength(const char* text, const XmlScan& scan)
{
    size_t length = (size_t)(scan.stop - text) + (scan.tooWide ? 2 : 0);
    // The wide element, innermost, is closed by its "/>".
    unsigned ended = scan.tooWide ? scan.open - 1 : scan.open;
    for (unsigned i = 0; i < ended; ++i)
        length += NameLength(scan.names[i]) + 3;
    return length;
}

void XmlWriteCompleted(const char* text, const XmlScan& scan, char* out)
{
    size_t n = (size_t)(scan.stop - text);
    memcpy(out, text, n);
    out += n;
    unsigned open = scan.open;
    if (scan.tooWide) {
        memcpy(out, "/>", 2);
        out += 2;
        --open;
    }
    while (open > 0) {
        const char* name = scan.names[--open];
        size_t length = NameLength(name);
        memcpy(out, "</", 2);
        memcpy(out + 2, name, length);
        out[2 + length] = '>';
        out += length + 3;
    }
    *out = 0;
}

const char* XmlSkipByteOrderMark(const char* text)
{
    const unsigned char* u = (const unsigned char*)text;
    return u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF ? text + 3 : text;
}
