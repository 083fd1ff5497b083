// Native libFuzzer target: arbitrary bytes are parsed as the XML layer
// parses a file (legacy encoding, whitespace kept, each 0xFFFF-byte piece
// ending at its first zero byte, a leading byte-order mark skipped), written
// back with the engine's writer and parsed again; both trees must be the
// same.
//
// Before the parse, the nesting scan must give the depth of elements that
// the parse then builds: exactly on a text the parser takes, and never less
// on one it refuses (the scan may read on past the parser's error). A text
// the scan finds deeper than the bound is refused, as Load refuses it; were
// the scan ever short, the parse of a deep text would run past the stack.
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

// The XML layer's bound (XML_MAX_NESTING).
const unsigned MAX_NESTING = 256;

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

// Element levels on the deepest path of the tree, walked through the links.
unsigned ElementDepth(const TiXmlNode* root)
{
    unsigned deepest = 0;
    unsigned level = 0;
    const TiXmlNode* n = root->FirstChild();
    auto elements = [](const TiXmlNode* node) { return node->Type() == TiXmlNode::TINYXML_ELEMENT ? 1u : 0u; };
    if (n)
        level = elements(n);
    while (n) {
        if (level > deepest)
            deepest = level;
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
    return deepest;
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
    const unsigned scanned = XmlNestingDepth(start, MAX_NESTING);
    if (scanned > MAX_NESTING)
        return 0;
    TiXmlDocument first;
    first.Parse(start, nullptr, TIXML_ENCODING_LEGACY);
    const unsigned built = ElementDepth(&first);
    if (built > scanned || (built != scanned && !first.Error())) {
        fprintf(stderr, "the scan found %u levels, the parse built %u (%s)\n", scanned, built,
                first.Error() ? first.ErrorDesc() : "no error");
        abort();
    }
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
