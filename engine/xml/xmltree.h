// Tree operations shared by XmlDocument and XmlNode: linking a wrapper's own
// node into a parent without a copy, unlinking it again, and navigation that
// re-points a wrapper. Private to the XML layer.
#pragma once

class TiXmlNode;
class XmlNode;

// Wrapper fields for the XML layer's own code.
struct XmlNodeAccess
{
    // Re-points out at node, first deleting the node that out owned. Refused
    // (false, out unchanged) when node lies inside the subtree out owns.
    static bool Point(XmlNode* out, TiXmlNode* node);
    static void SetOwned(XmlNode* wrapper, bool owns);
};

// The nearest node from start on (start included), stepping forward or
// backward through siblings, whose value equals name; any node when name is
// null.
TiXmlNode* XmlSeek(TiXmlNode* start, bool forward, const char* name);
// Points out at found; true when found is not null and out took it.
bool XmlPointAt(XmlNode* out, TiXmlNode* found);

// Links node's own node under parent: at the end (child null, after false),
// or before / after child's node. False, nothing changed, when node does not
// own a node, child's node is not a child of parent, parent lies inside
// node's subtree, or the tree would hold a path from its top down of more
// than XML_MAX_NESTING nodes, a last node that is no element not counted.
bool XmlLink(TiXmlNode* parent, XmlNode* child, XmlNode* node, bool after);
// Unlinks node's node from parent; the wrapper owns it again. Asserts that
// it is a child of parent.
bool XmlUnlink(TiXmlNode* parent, XmlNode* node);
