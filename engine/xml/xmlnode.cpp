// XmlNode and XmlAttributeIterator over TinyXML nodes and attributes.
#include <string.h>

#include <new>

#include <tinyxml.h>

#include "coreservices.h"
#include "logfile.h"
#include "xml.h"
#include "xmltree.h"

// Wraps TinyXML nodes and attributes in cursors that callers move through a tree. A move passes
// what XmlSeek finds to XmlPointAt, which aims out at it, or at nothing when the search fails.
// Linking and unlinking shift ownership between wrapper and tree: a linked node belongs to the
// tree, a new or removed one is deleted with its wrapper. A wrapper that points into a tree must
// not be used after the tree is gone.
XmlNode::~XmlNode()
{
    if (m_ownsNode)
        delete m_node;
}

// TinyXML counts its types from 0, these constants from 1, as 0 stands for an empty wrapper in
// CreateNode: an element is 1 there and 2 here.
bool XmlNode::IsType(int type) { return m_node && m_node->Type() + 1 == type; }

bool XmlNode::IsNull() { return !m_node; }

bool XmlNode::Parent(XmlNode* out) { return m_node && XmlPointAt(out, m_node->Parent()); }

bool XmlNode::NextSibling(XmlNode* out, const char* name)
{
    // out may be this very wrapper, since the sibling is looked up before out is moved.
    return m_node && XmlPointAt(out, XmlSeek(m_node->NextSibling(), true, name));
}

bool XmlNode::PreviousSibling(XmlNode* out, const char* name)
{
    return m_node && XmlPointAt(out, XmlSeek(m_node->PreviousSibling(), false, name));
}

bool XmlNode::FirstChild(XmlNode* out, const char* name)
{
    return m_node && XmlPointAt(out, XmlSeek(m_node->FirstChild(), true, name));
}

bool XmlNode::LastChild(XmlNode* out, const char* name)
{
    return m_node && XmlPointAt(out, XmlSeek(m_node->LastChild(), false, name));
}

bool XmlNode::AppendChild(XmlNode* node) { return XmlLink(m_node, nullptr, node, true); }

// XmlLink takes a null child as a request to append, so a missing child is refused here first.
bool XmlNode::InsertBefore(XmlNode* child, XmlNode* node) { return child && XmlLink(m_node, child, node, false); }

bool XmlNode::InsertAfter(XmlNode* child, XmlNode* node) { return child && XmlLink(m_node, child, node, true); }

// XmlUnlink writes to the parent's links without a null test, unlike XmlLink, hence the check
// here. The node must be a direct child, and its wrapper owns it afterwards.
bool XmlNode::RemoveChild(XmlNode* node) { return m_node && XmlUnlink(m_node, node); }

const char* XmlNode::Value() { return m_node ? m_node->Value() : nullptr; }

void XmlNode::SetValue(const char* text)
{
    // On an element this changes the tag name, on a text node its content.
    if (m_node)
        m_node->SetValue(text ? text : "");
}

const char* XmlNode::Attribute(const char* name)
{
    TiXmlElement* element = m_node ? m_node->ToElement() : nullptr;
    if (!element || !name)
        return nullptr;
    const char* value = element->Attribute(name);
    // An empty value is reported like a missing attribute.
    return value && *value ? value : nullptr;
}

void XmlNode::CopyAttribute(const char* name, char** buffer, int* length)
{
    const char* value = Attribute(name);
    // A missing attribute is copied as "", so a null buffer means that memory ran out.
    if (!value)
        value = "";
    unsigned n = (unsigned)strlen(value);
    char* copy = (char*)coreServices->Alloc(n + 1);
    if (!copy) {
        LogLine("XmlNode::CopyAttribute: out of memory for %u bytes", n + 1);
        n = 0;
    } else {
        memcpy(copy, value, n + 1);
    }
    if (buffer)
        *buffer = copy;
    if (length)
        *length = (int)n;
}

bool XmlNode::SetAttribute(const char* name, const char* value)
{
    TiXmlElement* element = m_node ? m_node->ToElement() : nullptr;
    if (!element || !name)
        return false;
    element->SetAttribute(name, value ? value : "");
    // Asks TinyXML directly, as the wrapper's own Attribute would report an empty value just set
    // as missing.
    return element->Attribute(name) != nullptr;
}

bool XmlNode::RemoveAttribute(const char* name)
{
    TiXmlElement* element = m_node ? m_node->ToElement() : nullptr;
    if (!element)
        return false;
    if (name)
        element->RemoveAttribute(name);
    // True says that this is an element, not that the attribute existed.
    return true;
}

XmlAttributeIterator* XmlNode::CreateAttributeIterator() { return new (std::nothrow) XmlAttributeIterator(); }

bool XmlNode::FirstAttribute(XmlAttributeIterator* iterator)
{
    TiXmlElement* element = m_node ? m_node->ToElement() : nullptr;
    if (!element || !iterator)
        return false;
    // The iterator borrows the element's attribute, so it has to move on before that attribute is
    // removed.
    iterator->m_attribute = element->FirstAttribute();
    return iterator->m_attribute != nullptr;
}

const char* XmlAttributeIterator::Name() { return m_attribute ? m_attribute->Name() : nullptr; }

const char* XmlAttributeIterator::Value()
{
    if (!m_attribute)
        return nullptr;
    const char* value = m_attribute->Value();
    // Null here can also mean an empty value; IsNull tells the end of the list.
    return *value ? value : nullptr;
}

bool XmlAttributeIterator::Next(XmlAttributeIterator* out)
{
    if (!out)
        return false;
    // out may be this iterator; past the last attribute it becomes null.
    out->m_attribute = m_attribute ? m_attribute->Next() : nullptr;
    return out->m_attribute != nullptr;
}

bool XmlAttributeIterator::IsNull() { return !m_attribute; }
