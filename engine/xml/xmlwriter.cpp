// The engine's XML writer: output layout and escaping (see xmlwriter.h).
#include "xmlwriter.h"

#include <string.h>

#include <tinyxml.h>

// A null or empty text makes no Put call, so callers can pass a TinyXML value without checking it
// first.
static void PutText(XmlSink& sink, const char* text)
{
    if (text && *text)
        sink.Put(text, (unsigned)strlen(text));
}

static void PutLineAndTabs(XmlSink& sink, int depth)
{
    // One string serves both uses: its first byte is the line end and the rest are the tabs. The 2
    // taken from sizeof below are that line end and the terminating zero; a depth beyond the tabs
    // held goes out in several pieces.
    static const char tabs[] = "\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    const int perPiece = (int)sizeof(tabs) - 2;
    sink.Put(tabs, 1);
    while (depth > 0) {
        int n = depth < perPiece ? depth : perPiece;
        sink.Put(tabs + 1, (unsigned)n);
        depth -= n;
    }
}

// Unchanged bytes are gathered into runs, so "a<b" reaches the sink as three calls: "a", "&lt;",
// "b". The replacement for quote is the double-quote entity whatever quote holds, so pass only '"'
// or 0.
void XmlWriteEscaped(XmlSink& sink, const char* text, char quote)
{
    if (!text)
        return;
    // Start of the bytes not yet written; it moves past a character only once that character's
    // replacement is out.
    const char* run = text;
    for (const char* p = text; *p; ++p) {
        const char* replacement = nullptr;
        if (*p == '&')
            replacement = "&amp;";
        else if (*p == '<')
            replacement = "&lt;";
        else if (quote && *p == quote)
            replacement = "&quot;";
        if (!replacement)
            continue;
        // Two marked characters side by side leave an empty run between them.
        if (p > run)
            sink.Put(run, (unsigned)(p - run));
        PutText(sink, replacement);
        run = p + 1;
    }
    // The tail after the last replacement, which is the whole text when nothing was marked.
    PutText(sink, run);
}

char XmlAttributeQuote(const char* value)
{
    if (value && strchr(value, '"') && !strchr(value, '\''))
        return '\'';
    return '"';
}

static void WriteQuoted(XmlSink& sink, const char* value)
{
    char quote = XmlAttributeQuote(value);
    sink.Put(&quote, 1);
    // Inside single quotes the value holds no single quote: nothing to mark.
    XmlWriteEscaped(sink, value, quote == '"' ? '"' : 0);
    sink.Put(&quote, 1);
}

static void WriteDeclaration(XmlSink& sink, const TiXmlDeclaration* declaration)
{
    const char* names[3] = {"version", "encoding", "standalone"};
    const char* texts[3] = {declaration->Version(), declaration->Encoding(), declaration->Standalone()};
    PutText(sink, "<?xml ");
    for (int i = 0; i < 3; ++i) {
        // Skipping an empty text also skips its name. With only a version of 1.0 the result is
        // <?xml version="1.0" ?>, the space before the end coming from the last text written.
        if (!texts[i] || !*texts[i])
            continue;
        PutText(sink, names[i]);
        PutText(sink, "=\"");
        XmlWriteEscaped(sink, texts[i], '"');
        PutText(sink, "\" ");
    }
    PutText(sink, "?>");
}

// Recurses through XmlWriteNode for the children. An element b inside a at depth 0 gives a line
// end, "<a>", a line end, a tab, "<b />", a line end, "</a>" and a line end, so two sibling
// elements have an empty line between them.
static void WriteElement(XmlSink& sink, const TiXmlElement* element, int depth)
{
    PutLineAndTabs(sink, depth);
    PutText(sink, "<");
    PutText(sink, element->Value());
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        PutLineAndTabs(sink, depth + 1);
        XmlWriteEscaped(sink, a->Name(), 0);
        PutText(sink, "=");
        WriteQuoted(sink, a->Value());
    }
    if (element->FirstChild()) {
        PutText(sink, ">");
        for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling())
            XmlWriteNode(sink, child, depth + 1);
        PutText(sink, "</");
        PutText(sink, element->Value());
        PutText(sink, ">");
    } else {
        PutText(sink, " />");
    }
    PutText(sink, "\n");
}

void XmlWriteNode(XmlSink& sink, const TiXmlNode* node, int depth)
{
    // Only elements use depth; a nested document starts again at 0, and a type without a case
    // writes nothing.
    switch (node->Type()) {
    case TiXmlNode::TINYXML_DOCUMENT: XmlWriteDocument(sink, node->ToDocument()); break;
    case TiXmlNode::TINYXML_ELEMENT: WriteElement(sink, node->ToElement(), depth); break;
    case TiXmlNode::TINYXML_COMMENT:
        PutText(sink, "<!--");
        PutText(sink, node->Value());
        PutText(sink, "-->");
        break;
    case TiXmlNode::TINYXML_UNKNOWN:
        PutText(sink, "<");
        PutText(sink, node->Value());
        PutText(sink, ">");
        break;
    case TiXmlNode::TINYXML_TEXT: XmlWriteEscaped(sink, node->Value(), 0); break;
    case TiXmlNode::TINYXML_DECLARATION: WriteDeclaration(sink, node->ToDeclaration()); break;
    default: break;
    }
}

void XmlWriteDocument(XmlSink& sink, const TiXmlDocument* document)
{
    for (const TiXmlNode* child = document->FirstChild(); child; child = child->NextSibling()) {
        // Text outside the root (the parser takes a CDATA section there) has
        // no plain form: written as text it would end the next parse early.
        if (child->Type() == TiXmlNode::TINYXML_TEXT)
            continue;
        // No line end is needed between a declaration and the root, because WriteElement starts
        // with one.
        XmlWriteNode(sink, child, 0);
        if (child->Type() == TiXmlNode::TINYXML_ELEMENT)
            break;
    }
}
