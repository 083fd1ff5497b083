// The nesting scan (see xmldepth.h). Each step below reads the text exactly
// as TinyXML's parser does at that point, in its legacy encoding: where a
// tag, an attribute value, an entity, a comment, a CDATA section, an unknown
// node or a declaration ends decides whether a later "<" opens an element or
// "</" closes one, so none of these rules may be simplified. Where the
// parser stops with an error the scan stops too, or reads on (it does not
// look for a repeated attribute): the parser nests no deeper after its
// error, so the scan never gives less than the parser's depth.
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

}  // namespace

unsigned XmlNestingDepth(const char* text, unsigned limit)
{
    if (limit > XML_NESTING_SCAN_MAX)
        limit = XML_NESTING_SCAN_MAX;
    // The names of the open elements, innermost last.
    const char* open[XML_NESTING_SCAN_MAX];
    unsigned depth = 0;
    unsigned deepest = 0;
    const char* p = SkipBlanks(text);
    // p: where the next node of the innermost open element (or of the
    // document) may start, blanks skipped.
    while (p && *p) {
        if (*p != '<') {
            // Outside the root the parser stops at anything but a node.
            if (depth == 0)
                break;
            p = SkipTextTo(p, "<");
            if (p)
                --p;  // the '<' starts the next node
        } else if (depth > 0 && p[1] == '/') {
            const char* name = open[depth - 1];
            size_t length = (size_t)(SkipName(name) - name);
            if (strncmp(p + 2, name, length) != 0)
                break;
            p = SkipBlanks(p + 2 + length);
            if (*p != '>')
                break;
            ++p;
            --depth;
        } else if (StartsWithNoCase(p, "<?xml")) {
            p = SkipDeclaration(p);
        } else if (StartsWith(p, "<!--")) {
            p = SkipComment(p);
        } else if (StartsWith(p, "<![CDATA[")) {
            p = SkipCdata(p);
        } else if (!IsNameStart(p[1])) {  // "<!" and the rest
            p = SkipUnknown(p);
        } else {
            if (depth == limit)
                return limit + 1;
            open[depth++] = p + 1;
            if (depth > deepest)
                deepest = depth;
            p = SkipName(p + 1);
            // The start tag's attributes, up to "/>" or '>' (the content).
            for (;;) {
                p = SkipBlanks(p);
                if (!*p) {
                    p = nullptr;
                    break;
                }
                if (*p == '/') {
                    p = p[1] == '>' ? p + 2 : nullptr;
                    --depth;
                    break;
                }
                if (*p == '>') {
                    ++p;
                    break;
                }
                p = SkipAttribute(p);
                if (!p || !*p) {
                    p = nullptr;
                    break;
                }
            }
        }
        if (p)
            p = SkipBlanks(p);
    }
    return deepest;
}

const char* XmlSkipByteOrderMark(const char* text)
{
    const unsigned char* u = (const unsigned char*)text;
    return u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF ? text + 3 : text;
}
