// XmlIni over the XmlDocument / XmlNode interfaces.
#include "xmlini.h"

#include <stdio.h>
#include <stdlib.h>

#include <new>

#include "coreservices.h"
#include "logfile.h"
#include "xml.h"

namespace {

// Moves out, starting from where it points (included), forward to the first
// element among its siblings whose value is name and whose "name" attribute
// is wanted (any when wanted is null).
bool SeekElement(XmlNode* out, const char* name, const char* wanted)
{
    // The sibling search compares values only, so a comment whose text is "Key" can be landed on
    // as well; the type test passes over it.
    while (!out->IsNull()) {
        // A missing or empty "name" matches the empty name.
        if (out->IsType(XML_ELEMENT) && (!wanted || CompareText(out->Attribute("name"), wanted) == 0))
            return true;
        if (!out->NextSibling(out, name))
            return false;
    }
    return false;
}

// Keeps a temporary wrapper alive for one operation.
struct Navigator
{
    // Takes over the caller's wrapper. A null is allowed, so users check node before they use it.
    explicit Navigator(XmlNode* node) : node(node) {}
    ~Navigator()
    {
        if (node)
            node->Release();
    }
    XmlNode* node;
};

}  // namespace

// Without a factory or memory m_document stays null; NewXmlIni then returns null instead of an
// unusable object.
XmlIni::XmlIni() : m_document(coreServices->CreateXmlDocument ? coreServices->CreateXmlDocument() : nullptr) {}

XmlIni::~XmlIni()
{
    if (m_document)
        m_document->Release();
}

XmlIni* NewXmlIni()
{
    XmlIni* ini = new (std::nothrow) XmlIni();
    if (ini && !ini->Document()) {
        ini->Release();
        ini = nullptr;
    }
    return ini;
}

bool XmlIni::Load(Stream& stream) { return m_document && m_document->Load(stream); }

bool XmlIni::Save(Stream& stream) { return m_document && m_document->Save(stream); }

const char* XmlIni::ErrorText() { return m_document ? m_document->ErrorText() : nullptr; }

XmlNode* XmlIni::NewNavigator()
{
    // Type 0 gives a wrapper that points at no node yet; the Find methods aim it.
    XmlNode* node = m_document ? m_document->CreateNode(0, nullptr) : nullptr;
    if (m_document && !node)
        LogLine("XmlIni: out of memory for a node");
    return node;
}

bool XmlIni::FindRoot(XmlNode* out)
{
    // Each search starts again from the document, so out may point anywhere before the call, also
    // after a failed search.
    return m_document && out && m_document->FirstChild(out, "Ini") && SeekElement(out, "Ini", nullptr);
}

bool XmlIni::FindSection(XmlNode* out, const String& section)
{
    // The same wrapper steps down from the root to its sections. The first section of that name
    // wins: a key that stands only in a later one of the same name is not found.
    return FindRoot(out) && out->FirstChild(out, "Section") && SeekElement(out, "Section", section.text());
}

bool XmlIni::FindKeyElement(XmlNode* out, const String& section, const String& key)
{
    return FindSection(out, section) && out->FirstChild(out, "Key") && SeekElement(out, "Key", key.text());
}

bool XmlIni::FindKey(XmlNode* out, const String& section, const String& key)
{
    // Without a name the first child of any type is taken, and the loop below moves on to the
    // first text: <Key name="a"><!--c-->5</Key> yields the node "5".
    if (!FindKeyElement(out, section, key) || !out->FirstChild(out))
        return false;
    while (!out->IsType(XML_TEXT)) {
        if (!out->NextSibling(out))
            return false;
    }
    return true;
}

// Appends a new element or text under parent (the document when parent is
// null); out points at it. False when memory runs out.
static bool AppendNew(XmlDocument* document, XmlNode* parent, int type, const char* value, XmlNode* out)
{
    XmlNode* node = document->CreateNode(type, value);
    if (!node) {
        LogLine("XmlIni: out of memory for a node");
        return false;
    }
    bool linked = parent ? parent->AppendChild(node) : document->AppendChild(node);
    if (linked) {
        // The node was appended at the end, so the last child is the new one.
        if (parent)
            parent->LastChild(out);
        else
            document->LastChild(out);
    }
    // A successful link gave the node to the tree and this frees the wrapper alone; after a failed
    // link the wrapper still owns the node and deletes it too.
    node->Release();
    return linked;
}

void XmlIni::CreateKey(XmlNode* out, const String& section, const String& key, const char* value)
{
    // Two wrappers are needed because a parent must stay in place while its new child is put into
    // the other. Once the section is found, the root is no longer needed and at is reused for the
    // key.
    Navigator at(NewNavigator());
    Navigator next(NewNavigator());
    if (!at.node || !next.node || !out)
        return;
    if (!FindRoot(at.node) && !AppendNew(m_document, nullptr, XML_ELEMENT, "Ini", at.node))
        return;
    if (!FindSection(next.node, section)) {
        if (!AppendNew(m_document, at.node, XML_ELEMENT, "Section", next.node))
            return;
        next.node->SetAttribute("name", section.text());
    }
    // No search for an existing key is made here, and lookups would keep finding the earlier one;
    // SetString therefore searches before it calls this.
    if (!AppendNew(m_document, next.node, XML_ELEMENT, "Key", at.node))
        return;
    at.node->SetAttribute("name", key.text());
    AppendNew(m_document, at.node, XML_TEXT, value, out);
}

const char* XmlIni::GetString(const String& section, const String& key)
{
    Navigator at(NewNavigator());
    if (!at.node || !FindKey(at.node, section, key))
        return "";
    // The text belongs to the tree's node, not to the wrapper released on return. It holds until
    // that node is changed or removed, or the document is loaded again or released.
    const char* value = at.node->Value();
    return value ? value : "";
}

int XmlIni::GetInt(const String& section, const String& key) { return atoi(GetString(section, key)); }

unsigned XmlIni::GetHex(const String& section, const String& key)
{
    unsigned value = 0;
    // A missing key reads as "", for which sscanf returns EOF rather than 1, so it gives 0 just as
    // text without hex digits does.
    if (sscanf(GetString(section, key), "%x", &value) != 1)
        return 0;
    return value;
}

float XmlIni::GetFloat(const String& section, const String& key)
{
    float value = 0.0f;
    if (sscanf(GetString(section, key), "%f", &value) != 1)
        return 0.0f;
    return value;
}

void XmlIni::SetString(const String& section, const String& key, const char* value)
{
    Navigator at(NewNavigator());
    if (!at.node)
        return;
    if (FindKey(at.node, section, key)) {
        at.node->SetValue(value);
        return;
    }
    // A key that exists without a text child gets the text, not a second Key.
    if (FindKeyElement(at.node, section, key)) {
        // AppendNew needs a wrapper for the new text, though nothing here reads it afterwards.
        Navigator text(NewNavigator());
        if (text.node)
            AppendNew(m_document, at.node, XML_TEXT, value, text.node);
        return;
    }
    // Neither search found the key, so at.node merely receives the new text node.
    CreateKey(at.node, section, key, value);
}

void XmlIni::SetInt(const String& section, const String& key, int value)
{
    // The longest int, -2147483648, takes 11 characters and the zero.
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    SetString(section, key, text);
}

void XmlIni::SetFloat(const String& section, const String& key, float value)
{
    char text[64];
    // Three decimals are kept, so 0.0004 is stored as "0.000". The largest float needs 39 digits
    // before the point and still fits the buffer.
    snprintf(text, sizeof(text), "%.3f", value);
    SetString(section, key, text);
}
