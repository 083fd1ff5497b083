// XmlDocument: one TinyXML document, loaded from and saved to a Stream.
#include <string.h>

#include <new>

#include <tinyxml.h>

#include "coreservices.h"
#include "filestreamQMK.h"
#include "logfile.h"
#include "xml.h"
#include "xmldepth.h"
#include "xmltree.h"
#include "xmlwriter.h"

namespace {

const unsigned PIECE = 0xFFFF;

// In the words of the parser's own error descriptions.
const char* const NESTED_TOO_DEEPLY = "Error document nested too deeply.";
const char* const TOO_MANY_ATTRIBUTES = "Error element has too many attributes.";

// Collects the writer's output into pieces of up to 4 KB for Stream::Write
// and remembers whether any write fell short.
class StreamSink : public XmlSink
{
public:
    explicit StreamSink(Stream& stream) : m_stream(stream), m_used(0), m_failed(false) {}

    void Put(const char* bytes, unsigned count) override
    {
        while (count > 0) {
            if (m_used == sizeof(m_buffer))
                Drain();
            unsigned n = (unsigned)sizeof(m_buffer) - m_used;
            if (n > count)
                n = count;
            memcpy(m_buffer + m_used, bytes, n);
            m_used += n;
            bytes += n;
            count -= n;
        }
    }
    // Writes what is left; true when every write went through.
    bool Finish()
    {
        Drain();
        return !m_failed;
    }

private:
    void Drain()
    {
        if (m_used > 0 && m_stream.Write(m_buffer, m_used) != m_used)
            m_failed = true;
        m_used = 0;
    }

    Stream& m_stream;
    char m_buffer[4096];
    unsigned m_used;
    bool m_failed;
};

// A growing text of zero-terminated pieces.
class TextBuffer
{
public:
    TextBuffer() : m_text(nullptr), m_length(0), m_capacity(0), m_failed(false) {}
    ~TextBuffer() { coreServices->Free(m_text); }

    void Append(const char* piece, unsigned n)
    {
        uint64_t need = (uint64_t)m_length + n + 1;
        if (m_failed || need > 0xFFFFFFFFull) {
            m_failed = true;
            return;
        }
        if (need > m_capacity && !Grow(need))
            return;
        memcpy(m_text + m_length, piece, n);
        m_length += n;
        m_text[m_length] = 0;
    }
    const char* Text() const { return m_text ? m_text : ""; }
    bool Failed() const { return m_failed; }

private:
    bool Grow(uint64_t need)
    {
        uint64_t capacity = m_capacity ? (uint64_t)m_capacity * 2 : 65536;
        while (capacity < need)
            capacity *= 2;
        if (capacity > 0xFFFFFFFFull)
            capacity = need;
        char* text = (char*)coreServices->Alloc((unsigned)capacity);
        if (!text) {
            m_failed = true;
            return false;
        }
        if (m_text)
            memcpy(text, m_text, m_length + 1);
        coreServices->Free(m_text);
        m_text = text;
        m_capacity = (unsigned)capacity;
        return true;
    }

    char* m_text;
    unsigned m_length;
    unsigned m_capacity;
    bool m_failed;
};

TiXmlDeclaration* FindDeclaration(TiXmlDocument* document)
{
    for (TiXmlNode* n = document->FirstChild(); n; n = n->NextSibling()) {
        if (n->ToDeclaration())
            return n->ToDeclaration();
    }
    return nullptr;
}

// The declaration, inserting a copy of the default one in front of the
// first child when there is none (into an empty document only on request).
TiXmlDeclaration* EnsureDeclaration(TiXmlDocument* document, bool evenWhenEmpty)
{
    TiXmlDeclaration* found = FindDeclaration(document);
    if (found)
        return found;
    TiXmlDeclaration standard("1.0", "windows-1251", "yes");
    TiXmlNode* first = document->FirstChild();
    TiXmlNode* inserted = nullptr;
    if (first)
        inserted = document->InsertBeforeChild(first, standard);
    else if (evenWhenEmpty)
        inserted = document->InsertEndChild(standard);
    return inserted ? inserted->ToDeclaration() : nullptr;
}

char* CopyText(const char* text)
{
    if (!text || !*text)
        return nullptr;
    unsigned n = (unsigned)strlen(text);
    char* copy = (char*)coreServices->Alloc(n + 1);
    if (!copy) {
        LogLine("XmlDocument::GetDeclaration: out of memory for %u bytes", n + 1);
        return nullptr;
    }
    memcpy(copy, text, n + 1);
    return copy;
}

// Reads the whole stream into text (pieces of PIECE bytes, each ending at
// its first zero byte); false, with one log line, when memory runs out.
bool ReadText(Stream& stream, TextBuffer& text)
{
    char* piece = (char*)coreServices->Alloc(PIECE + 1);
    if (!piece) {
        LogLine("XmlDocument::Load: out of memory for the read buffer");
        return false;
    }
    memset(piece, 0, PIECE + 1);
    for (;;) {
        unsigned n = stream.Read(piece, PIECE);
        if (n > PIECE)
            n = PIECE;
        piece[n] = 0;
        text.Append(piece, (unsigned)strlen(piece));
        if (n < PIECE)
            break;
    }
    coreServices->Free(piece);
    if (text.Failed()) {
        LogLine("XmlDocument::Load: out of memory for the document text");
        return false;
    }
    return true;
}

// A text that passes a bound at scan.stop: the parser reads it up to there,
// completed. An error there is the text's first one and stays, with the
// tree up to it; otherwise the tree is emptied and the bound's error text
// given. Null also when memory runs out (one log line).
const char* ParseUpToBound(TiXmlDocument* document, const char* text, const XmlScan& scan)
{
    uint64_t length = XmlCompletedLength(text, scan);
    char* completed = length < 0xFFFFFFFFull ? (char*)coreServices->Alloc((unsigned)length + 1) : nullptr;
    if (!completed) {
        LogLine("XmlDocument::Load: out of memory for the text up to its bound");
        return nullptr;
    }
    XmlWriteCompleted(text, scan, completed);
    document->Parse(completed, nullptr, TIXML_ENCODING_LEGACY);
    coreServices->Free(completed);
    if (document->Error())
        return nullptr;
    document->Clear();
    return scan.tooWide ? TOO_MANY_ATTRIBUTES : NESTED_TOO_DEEPLY;
}

}  // namespace

XmlDocument::XmlDocument() : m_document(new (std::nothrow) TiXmlDocument()), m_loadError(nullptr)
{
    TiXmlBase::SetCondenseWhiteSpace(false);
}

XmlDocument::~XmlDocument() { delete m_document; }

XmlDocument* NewXmlDocument()
{
    XmlDocument* document = new (std::nothrow) XmlDocument();
    if (document && !document->Document()) {
        document->Release();
        document = nullptr;
    }
    return document;
}

bool XmlDocument::Load(Stream& stream)
{
    m_loadError = nullptr;
    m_document->Clear();
    m_document->ClearError();
    TextBuffer text;
    if (!ReadText(stream, text))
        return false;
    // The legacy encoding reads the text byte for byte, as the game writes
    // it; in that mode the parser would take a byte-order mark that an
    // editor put in front for text outside any element.
    const char* start = XmlSkipByteOrderMark(text.Text());
    XmlScan scan;
    XmlScanText(start, XML_MAX_NESTING, XML_MAX_ATTRIBUTES, scan);
    if (scan.stop) {
        m_loadError = ParseUpToBound(m_document, start, scan);
        return false;
    }
    m_document->Parse(start, nullptr, TIXML_ENCODING_LEGACY);
    return !m_document->Error();
}

bool XmlDocument::Save(Stream& stream)
{
    EnsureDeclaration(m_document, false);
    StreamSink sink(stream);
    XmlWriteDocument(sink, m_document);
    bool written = sink.Finish();
    return written && !ErrorText();
}

const char* XmlDocument::ErrorText()
{
    if (m_loadError)
        return m_loadError;
    return m_document->Error() ? m_document->ErrorDesc() : nullptr;
}

XmlNode* XmlDocument::CreateNode(int type, const char* value)
{
    if (!value)
        value = "";
    TiXmlNode* node = nullptr;
    switch (type) {
    case 0: return new (std::nothrow) XmlNode();
    case XML_ELEMENT: node = new (std::nothrow) TiXmlElement(value); break;
    case XML_COMMENT: node = new (std::nothrow) TiXmlComment(value); break;
    case XML_UNKNOWN:
        node = new (std::nothrow) TiXmlUnknown();
        if (node)
            node->SetValue(value);
        break;
    case XML_TEXT: node = new (std::nothrow) TiXmlText(value); break;
    default: return nullptr;
    }
    if (!node)
        return nullptr;
    XmlNode* wrapper = new (std::nothrow) XmlNode(node, true);
    if (!wrapper)
        delete node;
    return wrapper;
}

bool XmlDocument::FirstChild(XmlNode* out, const char* name)
{
    return XmlPointAt(out, XmlSeek(m_document->FirstChild(), true, name));
}

bool XmlDocument::LastChild(XmlNode* out, const char* name)
{
    return XmlPointAt(out, XmlSeek(m_document->LastChild(), false, name));
}

bool XmlDocument::AppendChild(XmlNode* node) { return XmlLink(m_document, nullptr, node, true); }

bool XmlDocument::InsertBefore(XmlNode* child, XmlNode* node)
{
    return child && XmlLink(m_document, child, node, false);
}

bool XmlDocument::InsertAfter(XmlNode* child, XmlNode* node) { return child && XmlLink(m_document, child, node, true); }

bool XmlDocument::RemoveChild(XmlNode* node) { return XmlUnlink(m_document, node); }

void XmlDocument::GetDeclaration(char** version, char** encoding, char** standalone)
{
    TiXmlDeclaration* declaration = EnsureDeclaration(m_document, false);
    if (version)
        *version = declaration ? CopyText(declaration->Version()) : nullptr;
    if (encoding)
        *encoding = declaration ? CopyText(declaration->Encoding()) : nullptr;
    if (standalone)
        *standalone = declaration ? CopyText(declaration->Standalone()) : nullptr;
}

void XmlDocument::SetDeclaration(const char* version, const char* encoding, const char* standalone)
{
    TiXmlDeclaration* declaration = EnsureDeclaration(m_document, true);
    if (!declaration)
        return;
    // TinyXML has no setters: the texts are replaced by assignment, which
    // keeps the node's place in the tree.
    TiXmlDeclaration replacement(version ? version : declaration->Version(),
                                 encoding ? encoding : declaration->Encoding(),
                                 standalone ? standalone : declaration->Standalone());
    *declaration = replacement;
}
