// Native libFuzzer target: arbitrary bytes are parsed as the XML layer
// parses a file (legacy encoding, whitespace kept, each 0xFFFF-byte piece
// ending at its first zero byte, a leading byte-order mark skipped), written
// back with the engine's writer and parsed again; both trees must be the
// same.
//
// Before the parse, the scan must give the depth of elements and the most
// attributes on one element that the parse then builds: exactly on a text
// the parser takes, and never less on one it refuses (the scan may read on
// past the parser's error). A text the scan finds past a bound is not
// parsed whole, as Load does not parse it; were the scan ever short, the
// parse of a deep text would run past the stack, that of a wide one for
// minutes. Instead its completed text (up to the stop) must parse to the
// scan's figures exactly, or stop with an error that the parse of the text
// itself gives too, at the same place and on the same tree: then the error
// lies before the stop, where Load reports it. The same holds for small
// bounds, which put the stop anywhere in a text.
//
// "The same" is what the writer can carry: the document's nodes up to the
// root element, without text (CDATA) outside the root; values as zero-terminated texts; neighbouring text nodes
// (plain and CDATA) as one text, compared without blanks and line ends at
// its two ends (the layout adds them next to elements); texts that are blank
// then are dropped, as the parser drops blank texts.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <tinyxml.h>

#include "xmldepth.h"
#include "xmlwriter.h"

namespace {

// The XML layer's bounds (XML_MAX_NESTING, XML_MAX_ATTRIBUTES), and small
// ones.
const unsigned MAX_NESTING = 256;
const unsigned MAX_ATTRIBUTES = 1024;
const unsigned SMALL_NESTING = 3;
const unsigned SMALL_ATTRIBUTES = 2;

class StringSink : public XmlSink
{
public:
    void Put(const char* bytes, unsigned count) override { text.append(bytes, count); }
    std::string text;
};

bool IsBlank(char c) { return isspace((unsigned char)c) || c == '\n' || c == '\r'; }

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

std::string Quote(const char* s)
{
    std::string out = "[";
    for (const char* p = s; *p; ++p) {
        char hex[8];
        snprintf(hex, sizeof(hex), "%02x", (unsigned char)*p);
        out += hex;
    }
    return out + "]";
}

void Describe(const TiXmlNode* node, std::string& out);

void FlushText(std::string& run, bool& pending, std::string& out)
{
    if (!pending)
        return;
    std::string t = Trim(run);
    if (!t.empty())
        out += "T" + Quote(t.c_str());
    run.clear();
    pending = false;
}

// The children of node as the writer carries them; a document stops after
// its root element.
void DescribeChildren(const TiXmlNode* node, bool isDocument, std::string& out)
{
    std::string run;
    bool pending = false;
    out += "(";
    for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling()) {
        if (c->Type() == TiXmlNode::TINYXML_TEXT) {
            if (isDocument)
                continue;  // not written outside the root
            run += c->Value();
            pending = true;
            continue;
        }
        FlushText(run, pending, out);
        Describe(c, out);
        if (isDocument && c->Type() == TiXmlNode::TINYXML_ELEMENT)
            break;
    }
    FlushText(run, pending, out);
    out += ")";
}

void Describe(const TiXmlNode* node, std::string& out)
{
    switch (node->Type()) {
    case TiXmlNode::TINYXML_ELEMENT: {
        out += "E" + Quote(node->Value());
        for (const TiXmlAttribute* a = node->ToElement()->FirstAttribute(); a; a = a->Next())
            out += "A" + Quote(a->Name()) + "=" + Quote(a->Value());
        DescribeChildren(node, false, out);
        break;
    }
    case TiXmlNode::TINYXML_DECLARATION: {
        const TiXmlDeclaration* d = node->ToDeclaration();
        out += "D" + Quote(d->Version()) + Quote(d->Encoding()) + Quote(d->Standalone());
        break;
    }
    case TiXmlNode::TINYXML_COMMENT: out += "C" + Quote(node->Value()); break;
    case TiXmlNode::TINYXML_UNKNOWN: out += "U" + Quote(node->Value()); break;
    default: out += "?"; break;
    }
}

struct Figures
{
    unsigned depth;       // element levels on the deepest path
    unsigned attributes;  // the most attributes on one element
};

unsigned AttributeCount(const TiXmlNode* node)
{
    unsigned count = 0;
    if (node->ToElement()) {
        for (const TiXmlAttribute* a = node->ToElement()->FirstAttribute(); a; a = a->Next())
            ++count;
    }
    return count;
}

// The tree's figures, walked through the links.
Figures Measure(const TiXmlNode* root)
{
    Figures figures = {0, 0};
    unsigned level = 0;
    const TiXmlNode* n = root->FirstChild();
    auto elements = [](const TiXmlNode* node) { return node->Type() == TiXmlNode::TINYXML_ELEMENT ? 1u : 0u; };
    if (n)
        level = elements(n);
    while (n) {
        if (level > figures.depth)
            figures.depth = level;
        if (AttributeCount(n) > figures.attributes)
            figures.attributes = AttributeCount(n);
        if (n->FirstChild()) {
            n = n->FirstChild();
            level += elements(n);
            continue;
        }
        while (n != root && !n->NextSibling()) {
            level -= elements(n);
            n = n->Parent();
        }
        if (n == root)
            break;
        level -= elements(n);
        n = n->NextSibling();
        level += elements(n);
    }
    return figures;
}

void Fail(const char* what, const XmlScan& scan, const Figures& built, const TiXmlDocument& parsed)
{
    fprintf(stderr, "%s: the scan found %u levels and %u attributes, the parse built %u and %u (%s)\n", what,
            scan.depth, scan.attributes, built.depth, built.attributes,
            parsed.Error() ? parsed.ErrorDesc() : "no error");
    abort();
}

// Every node of the tree, texts outside the root included.
std::string DescribeAll(const TiXmlNode* root)
{
    std::string out;
    DescribeChildren(root, false, out);
    return out;
}

// A text the scan stopped at a bound: see the top of the file.
void CheckCompleted(const char* text, const XmlScan& scan, unsigned nestingLimit, unsigned attributeLimit)
{
    std::string completed(XmlCompletedLength(text, scan) + 1, '\0');
    XmlWriteCompleted(text, scan, &completed[0]);
    TiXmlDocument parsed;
    parsed.Parse(completed.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    const Figures built = Measure(&parsed);
    if (!parsed.Error()) {
        if (built.depth != scan.depth || built.attributes != scan.attributes ||
            (scan.tooWide ? scan.attributes != attributeLimit : scan.depth != nestingLimit))
            Fail("the completed text", scan, built, parsed);
        return;
    }
    TiXmlDocument whole;
    whole.Parse(text, nullptr, TIXML_ENCODING_LEGACY);
    if (!whole.Error() || whole.ErrorId() != parsed.ErrorId() || whole.ErrorRow() != parsed.ErrorRow() ||
        whole.ErrorCol() != parsed.ErrorCol() || DescribeAll(&whole) != DescribeAll(&parsed)) {
        fprintf(stderr, "the completed text stops with %s at %d:%d, the text itself with %s at %d:%d\n",
                parsed.ErrorDesc(), parsed.ErrorRow(), parsed.ErrorCol(), whole.Error() ? whole.ErrorDesc() : "no error",
                whole.ErrorRow(), whole.ErrorCol());
        abort();
    }
}

// The text XmlDocument::Load hands to the parser.
std::string LoadText(const uint8_t* data, size_t size)
{
    const size_t piece = 0xFFFF;
    std::string text;
    for (size_t at = 0;; at += piece) {
        size_t n = size - at < piece ? size - at : piece;
        const char* p = (const char*)data + at;
        text.append(p, strnlen(p, n));
        if (n < piece)
            break;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TiXmlBase::SetCondenseWhiteSpace(false);
    const std::string text = LoadText(data, size);
    const char* start = XmlSkipByteOrderMark(text.c_str());
    XmlScan scan;
    XmlScanText(start, SMALL_NESTING, SMALL_ATTRIBUTES, scan);
    if (scan.stop)
        CheckCompleted(start, scan, SMALL_NESTING, SMALL_ATTRIBUTES);
    XmlScanText(start, MAX_NESTING, MAX_ATTRIBUTES, scan);
    if (scan.stop) {
        CheckCompleted(start, scan, MAX_NESTING, MAX_ATTRIBUTES);
        return 0;
    }
    TiXmlDocument first;
    first.Parse(start, nullptr, TIXML_ENCODING_LEGACY);
    const Figures built = Measure(&first);
    const bool exact = built.depth == scan.depth && built.attributes == scan.attributes;
    if (built.depth > scan.depth || built.attributes > scan.attributes || (!exact && !first.Error()))
        Fail("the text", scan, built, first);
    if (first.Error())
        return 0;

    StringSink written;
    XmlWriteDocument(written, &first);
    TiXmlDocument second;
    second.Parse(written.text.c_str(), nullptr, TIXML_ENCODING_LEGACY);

    std::string a, b;
    DescribeChildren(&first, true, a);
    if (written.text.empty()) {
        // Only a document without nodes that the writer carries writes nothing.
        if (a != "()")
            abort();
        return 0;
    }
    if (second.Error()) {
        fprintf(stderr, "written text does not parse: %s\n%s\n", second.ErrorDesc(), written.text.c_str());
        abort();
    }
    DescribeChildren(&second, true, b);
    if (a != b) {
        fprintf(stderr, "trees differ\nfirst:  %s\nsecond: %s\nwritten: %s\n", a.c_str(), b.c_str(),
                written.text.c_str());
        abort();
    }
    return 0;
}
