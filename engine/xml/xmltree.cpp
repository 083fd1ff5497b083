// Tree operations over TinyXML's sibling links (see xmltree.h).
//
// TinyXML's own insert operations copy the node and its RemoveChild deletes
// it; the engine links and unlinks the very node instead. TinyXML keeps the
// links protected, so they are reached through pointers to members named in
// a class derived from TiXmlNode (never instantiated).
#include "xmltree.h"

#include <string.h>

#include <tinyxml.h>

#include "kvxassert.h"
#include "xml.h"

namespace {

class Links : public TiXmlNode
{
public:
    static TiXmlNode*& Parent(TiXmlNode* n) { return n->*(&Links::parent); }
    static TiXmlNode*& First(TiXmlNode* n) { return n->*(&Links::firstChild); }
    static TiXmlNode*& Last(TiXmlNode* n) { return n->*(&Links::lastChild); }
    static TiXmlNode*& Prev(TiXmlNode* n) { return n->*(&Links::prev); }
    static TiXmlNode*& Next(TiXmlNode* n) { return n->*(&Links::next); }
};

bool IsInside(const TiXmlNode* node, const TiXmlNode* root)
{
    for (; node; node = node->Parent()) {
        if (node == root)
            return true;
    }
    return false;
}

// Nodes on the path from the top of node's tree down to node (the document
// not counted), node included: each has a child once node has one.
unsigned DepthOf(const TiXmlNode* node)
{
    unsigned depth = 0;
    for (; node && node->Type() != TiXmlNode::TINYXML_DOCUMENT; node = node->Parent())
        ++depth;
    return depth;
}

// Levels that root's subtree adds under a parent: the nodes on its longest
// path down, root included, a last node that is no element not counted (Load
// counts elements, and the parser gives children to elements only). A walk
// through the links rather than a recursion, as it exists to keep trees
// shallow.
unsigned HeightOf(const TiXmlNode* root)
{
    unsigned height = 0;
    unsigned level = 1;
    const TiXmlNode* n = root;
    for (;;) {
        if (n->FirstChild()) {
            n = n->FirstChild();
            ++level;
            continue;
        }
        unsigned counted = n->ToElement() ? level : level - 1;
        if (counted > height)
            height = counted;
        while (n != root && !n->NextSibling()) {
            n = n->Parent();
            --level;
        }
        if (n == root)
            return height;
        n = n->NextSibling();
    }
}

// Links node (in no tree) between prev and next under parent.
void LinkBetween(TiXmlNode* parent, TiXmlNode* prev, TiXmlNode* next, TiXmlNode* node)
{
    Links::Parent(node) = parent;
    Links::Prev(node) = prev;
    Links::Next(node) = next;
    if (prev)
        Links::Next(prev) = node;
    else
        Links::First(parent) = node;
    if (next)
        Links::Prev(next) = node;
    else
        Links::Last(parent) = node;
}

}  // namespace

bool XmlNodeAccess::Point(XmlNode* out, TiXmlNode* node)
{
    if (out->m_ownsNode && out->m_node) {
        if (IsInside(node, out->m_node))
            return false;
        delete out->m_node;
    }
    out->m_node = node;
    out->m_ownsNode = false;
    return true;
}

void XmlNodeAccess::SetOwned(XmlNode* wrapper, bool owns) { wrapper->m_ownsNode = owns; }

TiXmlNode* XmlSeek(TiXmlNode* start, bool forward, const char* name)
{
    TiXmlNode* n = start;
    while (n && name && strcmp(n->Value(), name) != 0)
        n = forward ? n->NextSibling() : n->PreviousSibling();
    return n;
}

bool XmlPointAt(XmlNode* out, TiXmlNode* found)
{
    if (!out)
        return false;
    return XmlNodeAccess::Point(out, found) && found != nullptr;
}

bool XmlLink(TiXmlNode* parent, XmlNode* child, XmlNode* node, bool after)
{
    if (!parent || !node || !node->OwnsNode() || !node->Node())
        return false;
    TiXmlNode* own = node->Node();
    if (own->Type() == TiXmlNode::TINYXML_DOCUMENT || IsInside(parent, own))
        return false;
    if (DepthOf(parent) + HeightOf(own) > XML_MAX_NESTING)
        return false;
    TiXmlNode* prev = parent->LastChild();
    TiXmlNode* next = nullptr;
    if (child) {
        TiXmlNode* at = child->Node();
        if (!at || at->Parent() != parent)
            return false;
        prev = after ? at : at->PreviousSibling();
        next = after ? at->NextSibling() : at;
    }
    LinkBetween(parent, prev, next, own);
    XmlNodeAccess::SetOwned(node, false);
    return true;
}

bool XmlUnlink(TiXmlNode* parent, XmlNode* node)
{
    KVX_ASSERT(node && node->Node() && node->Node()->Parent() == parent);
    TiXmlNode* own = node->Node();
    TiXmlNode* prev = own->PreviousSibling();
    TiXmlNode* next = own->NextSibling();
    if (prev)
        Links::Next(prev) = next;
    else
        Links::First(parent) = next;
    if (next)
        Links::Prev(next) = prev;
    else
        Links::Last(parent) = prev;
    Links::Parent(own) = nullptr;
    Links::Prev(own) = nullptr;
    Links::Next(own) = nullptr;
    XmlNodeAccess::SetOwned(node, true);
    return true;
}
