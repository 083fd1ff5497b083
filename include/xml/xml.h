// The engine's XML layer: reference-counted documents, nodes and attribute
// iterators over the TinyXML tree and parser, the engine's own writer, the
// attribute readers and the two file helpers every loader and saver uses.
//
// Rules:
// - Text is single-byte and passes untouched (the parser runs in its legacy
//   encoding). From the first XmlDocument on, text content keeps its blanks
//   and line ends as written.
// - Appending or inserting links that very node, no copy: from then on the
//   tree owns it and dies with the document. Only a wrapper that owns its
//   node (fresh from CreateNode, or after RemoveChild) can be linked; linking
//   a wrapper whose node already sits in a tree gives false.
// - A navigation re-points its out wrapper, at null when nothing is found; a
//   node that the out wrapper owned is deleted first. Navigating a wrapper
//   into the subtree it owns itself is refused (false, out unchanged).
// - A document is nested at most XML_MAX_NESTING elements deep, and an
//   element that Load reads carries at most XML_MAX_ATTRIBUTES attributes
//   (SetAttribute adds any number): Load refuses a text past either bound
//   before the parser reads past it, as a parse error, unless the parser's
//   own error comes first. A link gives false when it would make a path
//   from the top of a tree down hold more than XML_MAX_NESTING nodes, a
//   last node that is no element not counted (so every tree Load builds can
//   be taken apart and linked again). So the parser, the writer and the
//   release, which recurse once a level, stay well within the stack, and
//   the parser, which checks each attribute against those before it, within
//   its time.
// - A leading UTF-8 byte-order mark is skipped on Load; Save never writes
//   one.
// - An attribute whose value is empty reads as missing.
// - The writer writes what the parser reads back as the same values: '&' is
//   always written as "&amp;", '<' as "&lt;", and inside an attribute value
//   the enclosing quote as "&quot;". Comments and unknown nodes are written
//   raw, as the parser reads them raw.
// - Objects are released with RefInterface::Release; buffers handed out come
//   from CoreServices::Alloc and go back through CoreServices::Free.
// Main thread only (the parser's whitespace setting is process-wide).
#pragma once

#include "refinterface.h"
#include "stringkvx.h"

class Stream;
class TiXmlDocument;
class TiXmlNode;
class TiXmlAttribute;
class XmlNode;

// The deepest nesting of elements a document may have. The game's own files
// nest a few levels; this leaves room for anything written by hand.
const unsigned XML_MAX_NESTING = 256;
// The most attributes one element read by Load may carry. The game's own
// files have up to 39; the parser's time for one element grows with the
// square of its attributes.
const unsigned XML_MAX_ATTRIBUTES = 1024;

// The operations on a parent's children, which XmlNode and XmlDocument
// declare alike, each at its own place among its operations:
// - FirstChild / LastChild: out points at the first or last child, or at the
//   nearest one whose value equals name (exact bytes) when name is not null;
//   true when found.
// - AppendChild / InsertBefore / InsertAfter link node at the end or before
//   or after child; node must own its node, and the wrapper stops owning it.
//   False, nothing changed, when node does not own a node, when child's node
//   is not a child of the parent, or when the parent lies inside node's
//   subtree.
// - RemoveChild unlinks node; its wrapper owns it again. A node that is not a
//   child of the parent is a programming error (assertion).
#define XML_CHILD_OPERATIONS                                               \
    virtual bool FirstChild(XmlNode* out, const char* name = nullptr);     \
    virtual bool LastChild(XmlNode* out, const char* name = nullptr);      \
    virtual bool AppendChild(XmlNode* node);                               \
    virtual bool InsertBefore(XmlNode* child, XmlNode* node);              \
    virtual bool InsertAfter(XmlNode* child, XmlNode* node);               \
    virtual bool RemoveChild(XmlNode* node);

// Node type codes: TinyXML's node type + 1. CreateNode takes 0 for an empty
// wrapper.
enum XmlNodeType
{
    XML_DOCUMENT = 1,
    XML_ELEMENT = 2,
    XML_COMMENT = 3,
    XML_UNKNOWN = 4,
    XML_TEXT = 5,
    XML_DECLARATION = 6,
};

class XmlAttributeIterator : public RefInterface
{
public:
    XmlAttributeIterator() : m_attribute(nullptr) {}

    // The attribute's name; null past the end.
    virtual const char* Name();
    // The attribute's value; null past the end or when the value is empty.
    virtual const char* Value();
    // out points at the following attribute (out may be this); false after
    // the last one.
    virtual bool Next(XmlAttributeIterator* out);
    // No attribute is held.
    virtual bool IsNull();

protected:
    friend class XmlNode;
    TiXmlAttribute* m_attribute;
};

class XmlNode : public RefInterface
{
public:
    // An empty wrapper, or one that owns node (a node in no tree).
    XmlNode() : m_node(nullptr), m_ownsNode(false) {}
    XmlNode(TiXmlNode* node, bool owns) : m_node(node), m_ownsNode(owns) {}

    // A node is held and has that type code.
    virtual bool IsType(int type);
    virtual bool IsNull();
    // Navigation: out points at the parent / the next or previous sibling,
    // or at the nearest one whose value equals name (exact bytes) when name
    // is not null. True when found.
    virtual bool Parent(XmlNode* out);
    virtual bool NextSibling(XmlNode* out, const char* name = nullptr);
    virtual bool PreviousSibling(XmlNode* out, const char* name = nullptr);
    XML_CHILD_OPERATIONS
    // Element name, text, comment or unknown content; null on an empty wrapper.
    virtual const char* Value();
    // Null gives the empty value.
    virtual void SetValue(const char* text);
    // Null when this is not an element, the attribute is missing or empty.
    virtual const char* Attribute(const char* name);
    // *buffer = a new CoreServices buffer holding Attribute(name) ("" when
    // null) and its zero, *length its length; the caller frees the buffer.
    // Out of memory: *buffer null, *length 0, one log line.
    virtual void CopyAttribute(const char* name, char** buffer, int* length);
    // Elements only: adds the attribute at the end or replaces its value
    // (null value = ""); true when it exists afterwards.
    virtual bool SetAttribute(const char* name, const char* value);
    // Elements only: removes the attribute if present; true.
    virtual bool RemoveAttribute(const char* name);
    // A new, empty iterator with count 1; null when memory runs out.
    virtual XmlAttributeIterator* CreateAttributeIterator();
    // Elements only: points iterator at the first attribute; true when there
    // is one.
    virtual bool FirstAttribute(XmlAttributeIterator* iterator);

    // The TinyXML node held (null = empty). For the XML layer's own code.
    TiXmlNode* Node() const { return m_node; }
    bool OwnsNode() const { return m_ownsNode; }

protected:
    ~XmlNode() override;

    friend struct XmlNodeAccess;
    TiXmlNode* m_node;
    bool m_ownsNode;
};

class XmlDocument : public RefInterface
{
public:
    XmlDocument();

    // Reads the whole stream (pieces of 0xFFFF bytes, each ending at its
    // first zero byte), replaces the tree with the parse of it (after a
    // leading byte-order mark); true when the parser reports no error. A text
    // nested deeper than XML_MAX_NESTING or with an element of more than
    // XML_MAX_ATTRIBUTES attributes is parsed only up to where it first
    // passes the bound: an error of the parser's before that point is given
    // as for any text, otherwise false, an empty tree and an error text of
    // the bound's own. False without an error text when memory runs out.
    // Wrappers that pointed into the old tree must not be used afterwards.
    virtual bool Load(Stream& stream);
    // Inserts the default declaration (version "1.0", encoding
    // "windows-1251", standalone "yes") in front of the first child when no
    // child is a declaration, then writes the declarations and other nodes
    // up to the root element. True only when every write went through and
    // the last Load (if any) reported no error. An empty document writes
    // nothing and gives true.
    virtual bool Save(Stream& stream);
    // The parser's error description of the last Load (or the refusal of a
    // text past a bound), or null.
    virtual const char* ErrorText();
    // 0: an empty wrapper; XML_ELEMENT, XML_COMMENT, XML_UNKNOWN, XML_TEXT: a
    // new node with that value (null = "") owned by a new wrapper; other
    // types null. Count 1; null when memory runs out.
    virtual XmlNode* CreateNode(int type, const char* value);
    // The operations on the document's children, as on a node's.
    XML_CHILD_OPERATIONS
    // Inserts the default declaration as Save does; then each out argument
    // that is not null receives a new CoreServices buffer with the text
    // (caller frees), or null when the text is empty or there is none.
    virtual void GetDeclaration(char** version, char** encoding, char** standalone);
    // Inserts the default declaration when none exists (also into an empty
    // document), then sets each text whose argument is not null.
    virtual void SetDeclaration(const char* version, const char* encoding, const char* standalone);

    // The TinyXML document. For the XML layer's own code.
    TiXmlDocument* Document() const { return m_document; }

protected:
    ~XmlDocument() override;

    TiXmlDocument* m_document;
    // The last Load's own error text (null: the parser's, if any).
    const char* m_loadError;
};

// Factories for the CoreServices table: a new object with count 1, null when
// memory runs out (NewXmlIni is in xmlini.h).
XmlDocument* NewXmlDocument();

// Attribute readers: false, out unchanged, when node is null or empty or the
// attribute is missing or empty; else out = atoi / atof / a copy of the
// text / sscanf "%x" of it (false, out unchanged, when no hex digit reads).
bool ReadIntAttribute(int& out, XmlNode* node, const char* name);
bool ReadFloatAttribute(float& out, XmlNode* node, const char* name);
bool ReadStringAttribute(String& out, XmlNode* node, const char* name);
bool ReadHexAttribute(unsigned& out, XmlNode* node, const char* name);

// Parses path (loose file or pack entry). Null on failure with *error =
// "ReadXmlFile: Cannot open file " + path or "ReadXmlFile: Cannot parse file "
// + path when error is given (the caller logs it; with a null error the line
// is logged here). The document (count 1) belongs to the caller.
XmlDocument* ReadXmlFile(const char* path, String* error);
// Saves document to path through a temporary file in the same folder that
// then replaces path in one move: the old file stays whole until the new one
// is complete on disk, and every failure deletes the temporary file. A
// read-only path is not replaced. False with *error set (or logged here when
// error is null) on failure.
bool WriteXmlFile(XmlDocument* document, const char* path, String* error);
// The text before the last '\' of path; a copy of path when it has none.
String DirectoryOf(const char* path);
