// The engine's XML writer over the TinyXML tree, writing into a byte sink.
//
// Layout: a declaration as <?xml name="text" ... ?> (empty texts left out);
// an element as a line end, depth tabs, "<" + name, each attribute on a line
// of its own one tab deeper, then " />" or ">" + children + "</" + name + ">"
// (no line end or indent before the closing tag), and a line end after it;
// text escaped and nothing else; "<!--" + comment + "-->"; "<" + unknown +
// ">". A document writes its children up to and including the root element,
// leaving out text nodes (a CDATA section outside the root), which have no
// form there that the parser would read back.
//
// Escaping keeps every value the parser reads back unchanged: '&' always
// becomes "&amp;", '<' "&lt;"; an attribute value is enclosed in double
// quotes, or in single quotes when it holds a double quote and no single one;
// when it holds both, double quotes enclose it and '"' becomes "&quot;".
// Comments and unknown nodes are read raw by the parser and written raw.
//
// Depends on TinyXML and the C library only, so it also builds natively.
#pragma once

class TiXmlNode;
class TiXmlDocument;

class XmlSink
{
public:
    virtual ~XmlSink() {}
    virtual void Put(const char* bytes, unsigned count) = 0;
};

// Writes text escaped; quote is the enclosing quote character of an
// attribute value, or 0 for text content.
void XmlWriteEscaped(XmlSink& sink, const char* text, char quote);
// The quote that encloses value: '"' unless value holds '"' and no '\''.
char XmlAttributeQuote(const char* value);
// One node and its subtree at depth.
void XmlWriteNode(XmlSink& sink, const TiXmlNode* node, int depth);
// The document's children up to and including the first element.
void XmlWriteDocument(XmlSink& sink, const TiXmlDocument* document);
