// The object tree, the class registry and the tree's XML form.
#include "clazz.h"

#include <new>

#include "kvxassert.h"
#include "logfile.h"
#include "widgets.h"
#include "wnd.h"
#include "xml.h"

// Builds, copies, searches, saves and loads a tree of named objects, in which the children of a
// parent form a singly linked list. Loading is recursive: an object hands its child elements to
// ChildNodeFromXmlNode, which makes a node from a class name or, for an extern reference, from an
// element of a prefab file read by the same code. Shared counters of prefab depth, running reads
// and nodes begun bound that recursion, and nothing guards them against use from several threads.
// An extern object is saved as its reference alone, so its content comes from the prefab again at
// the next load.
const ClassEntry ClassTable[CLASS_TABLE_SIZE] = {
    {CLASS_WND, "Wnd"},
    {CLASS_MODAL_WND, "ModalWnd"},
    {CLASS_WND_STATION, "WndStation"},
    {CLASS_EDIT_WND, "EditWnd"},
    {CLASS_BUTTON_WND, "ButtonWnd"},
    {CLASS_CHECK_BUTTON_WND, "CheckButtonWnd"},
    {CLASS_SLIDER_WND, "SliderWnd"},
};

// Shared by default names of whatever prefix, so "Object0" can be followed by "Node1".
int objectCounter = 0;

namespace {

// How many prefab references are being followed right now.
int prefabDepth = 0;
// How many tree reads are under way, and how many nodes the outermost one
// has begun: the depth limit alone lets a small file that references each
// prefab several times fan out without bound.
int readNesting = 0;
int layoutNodes = 0;

// Marks one read in progress; the outermost starts the node count afresh.
struct LayoutRead
{
    LayoutRead()
    {
        // Only the outermost read sees 0 here; reads nested in it, for children or prefabs, go on
        // counting towards the same total.
        if (readNesting++ == 0)
            layoutNodes = 0;
    }
    ~LayoutRead() { --readNesting; }
};

String NextDefaultName(const char* prefix)
{
    int n = objectCounter < 0 ? 0 : objectCounter;
    ++objectCounter;
    return String(prefix) + String(n);
}

// Keeps a temporary XML wrapper alive for one scope.
struct NodeRef
{
    explicit NodeRef(XmlNode* node) : node(node) {}
    ~NodeRef()
    {
        if (node)
            node->Release();
    }
    XmlNode* node;
};

const char* Text(const char* s) { return s ? s : ""; }

}  // namespace

Object::Object()
    : m_classId(CLASS_OBJECT), m_name(NextDefaultName("Object")), m_extern(0), m_saved(1), m_parent(nullptr),
      m_firstChild(nullptr), m_nextSibling(nullptr)
{
}

Object::~Object() {}

// Marks the object as coming from a prefab, which makes WriteToXmlNode save the reference in place
// of the class and the children.
void Object::SetExtern(const String& reference)
{
    m_extern = 1;
    m_externRef = reference;
}

// Works in turn with Clone: each child clones itself, which copies its own subtree through this
// method. The copy's parent and sibling links are left alone, and a child that cannot be cloned is
// left out without stopping the rest.
void Object::CopyTreeTo(Object* copy)
{
    copy->m_classId = m_classId;
    copy->m_name = m_name;
    copy->m_externRef = m_externRef;
    copy->m_extern = m_extern;
    copy->m_saved = m_saved;
    for (Object* c = m_firstChild; c; c = c->m_nextSibling) {
        Object* child = c->Clone();
        if (child)
            copy->AddChild(child);
    }
}

Object* Object::Clone()
{
    Object* copy = new (std::nothrow) Object();
    if (copy)
        CopyTreeTo(copy);
    return copy;
}

Object* Object::FindChild(const char* name) const
{
    for (Object* c = m_firstChild; c; c = c->m_nextSibling)
        if (CompareText(c->m_name.text(), Text(name)) == 0)
            return c;
    return nullptr;
}

bool Object::IsDirectChild(const Object* child) const
{
    for (Object* c = m_firstChild; c; c = c->m_nextSibling)
        if (c == child)
            return true;
    return false;
}

int Object::ChildCount() const
{
    int n = 0;
    for (Object* c = m_firstChild; c; c = c->m_nextSibling)
        ++n;
    return n;
}

bool Object::AddChild(Object* child)
{
    KVX_ASSERT(child);
    // The child has one sibling link, so it must leave its old list first; clearing the link below
    // would otherwise cut off the siblings behind it. Adding a child again to the same parent
    // moves it to the end.
    if (child->m_parent)
        child->m_parent->RemoveChild(child);
    child->m_nextSibling = nullptr;
    child->m_parent = this;
    Object** link = &m_firstChild;
    while (*link)
        link = &(*link)->m_nextSibling;
    *link = child;
    return true;
}

bool Object::UnlinkChild(Object* child)
{
    // link addresses the pointer that leads to the current child, so the first child and later
    // ones are taken out alike. The object itself is not deleted.
    for (Object** link = &m_firstChild; *link; link = &(*link)->m_nextSibling) {
        if (*link == child) {
            *link = child->m_nextSibling;
            child->m_parent = nullptr;
            child->m_nextSibling = nullptr;
            return true;
        }
    }
    return false;
}

bool Object::RemoveChild(Object* child)
{
    KVX_ASSERT(child);
    return UnlinkChild(child);
}

bool Object::WriteToXmlNode(XmlDocument* document, XmlNode* element)
{
    // The default name is stored in the object as well as written, so the tree in memory and the
    // file agree.
    if (m_name.empty()) {
        LogLine("Warning: node have no name, added default");
        m_name = NextDefaultName("Node");
    }
    element->SetAttribute("name", m_name.text());
    if (m_extern) {
        element->SetAttribute("extern", m_externRef.text());
        return true;
    }
    element->SetAttribute("class", Text(NameByClass(m_classId)));
    for (Object* c = m_firstChild; c; c = c->m_nextSibling) {
        // Skipping the child leaves out its whole subtree too.
        if (!c->m_saved)
            continue;
        NodeRef node(document->CreateNode(XML_ELEMENT, "Node"));
        if (!node.node) {
            LogLine("WriteToXmlNode: out of memory for a node of %s", m_name.text());
            return false;
        }
        // The child element is filled before it is appended, so one that fails is not attached to
        // its parent element.
        if (!c->WriteToXmlNode(document, node.node))
            return false;
        element->AppendChild(node.node);
    }
    return true;
}

bool Object::ReadFromXmlNode(XmlDocument* document, XmlNode* element)
{
    LayoutRead read;
    m_name = Text(element->Attribute("name"));
    // A node made from a class is read before it is attached, so this concerns nodes that already
    // have a parent, such as one from a prefab taking the name of the element that refers to it.
    // The search can meet the node itself, hence the second test.
    if (m_parent) {
        Object* same = m_parent->FindChild(m_name.text());
        if (same && same != this) {
            LogLine("ReadFromXmlNode: name = %s conflicts with another child", m_name.text());
            return false;
        }
    }
    NodeRef child(document->CreateNode(0, nullptr));
    if (!child.node) {
        LogLine("ReadFromXmlNode: out of memory for a node of %s", m_name.text());
        return false;
    }
    for (bool more = element->FirstChild(child.node, "Node"); more;
         more = child.node->NextSibling(child.node, "Node")) {
        if (!child.node->IsType(XML_ELEMENT))
            continue;
        // One child that fails makes its parent fail as well, and so on up to the outermost read.
        if (!ChildNodeFromXmlNode(this, document, child.node))
            return false;
    }
    return true;
}

// An unknown class name arrives as CLASS_OBJECT from ClassByName; it has no case here, so the
// result is null and the node fails to load.
Object* CreateClass(int id)
{
    Object* object = nullptr;
    switch (id) {
    case CLASS_WND: object = new (std::nothrow) Wnd(); break;
    case CLASS_MODAL_WND: object = new (std::nothrow) ModalWnd(); break;
    case CLASS_EDIT_WND:
    case CLASS_BUTTON_WND:
    case CLASS_CHECK_BUTTON_WND:
    case CLASS_SLIDER_WND: object = CreateWidget(id); break;
    default:
        // The station exists once, as the Application's base.
        LogLine("CreateClass: cannot find clazz %d", id);
        return nullptr;
    }
    if (!object)
        LogLine("CreateClass: out of memory for clazz %d", id);
    return object;
}

int ClassByName(const char* name)
{
    for (const ClassEntry& entry : ClassTable)
        if (CompareText(entry.name, Text(name)) == 0)
            return entry.id;
    LogLine("ClassByName: cannot find class = %s", Text(name));
    return CLASS_OBJECT;
}

// A plain Object is not in the table and gives null, which the writer turns into an empty class
// attribute.
const char* NameByClass(int id)
{
    for (const ClassEntry& entry : ClassTable)
        if (entry.id == id)
            return entry.name;
    LogLine("NameByClass: cannot find class = %d", id);
    return nullptr;
}

namespace {

Object* ReadChildNode(Object* parent, XmlDocument* document, XmlNode* element);

}  // namespace

Object* ChildNodeFromXmlNode(Object* parent, XmlDocument* document, XmlNode* element)
{
    // A call from outside any tree read is the outermost one itself and starts the count at zero.
    LayoutRead read;
    if (layoutNodes >= MAX_LAYOUT_NODES) {
        // Logged once, by the node that reached the limit.
        if (layoutNodes++ == MAX_LAYOUT_NODES)
            LogLine("ChildNodeFromXmlNode: the layout makes more than %d nodes", MAX_LAYOUT_NODES);
        return nullptr;
    }
    ++layoutNodes;
    return ReadChildNode(parent, document, element);
}

namespace {

Object* ReadChildNode(Object* parent, XmlDocument* document, XmlNode* element)
{
    const char* name = Text(element->Attribute("name"));
    if (parent->FindChild(name)) {
        LogLine("ChildNodeFromXmlNode: node w/ same name already exists as a child! %s", name);
        return nullptr;
    }
    Object* node = nullptr;
    bool createdHere = false;
    const char* reference = element->Attribute("extern");
    if (reference) {
        // The node comes back already attached to parent, so createdHere stays false. The
        // referring element is then read on top of it: its name replaces the prefab's, and its
        // child elements are added to those of the prefab. Both elements count towards the node
        // limit.
        node = ChildNodeFromXmlFile(parent, reference);
        if (!node)
            return nullptr;
    } else {
        node = CreateClass(ClassByName(element->Attribute("class")));
        createdHere = true;
    }
    bool ok = false;
    if (node) {
        // Reading comes first, then attaching, then PostLoad, which therefore runs with the parent
        // set. A node from a prefab passes PostLoad twice, first with the prefab's element and
        // then with the referring one.
        ok = node->ReadFromXmlNode(document, element);
        if (ok && createdHere)
            parent->AddChild(node);
        if (ok)
            ok = node->PostLoad(document, element);
        if (!ok) {
            // A node that failed is never left in the tree, whether it was
            // made here or came attached from its prefab.
            if (node->GetParent())
                node->GetParent()->RemoveChild(node);
            delete node;
        }
    }
    if (ok)
        return node;
    LogLine("ChildNodeFromXmlNode: Cannot load node: name = %s", name);
    return nullptr;
}

Object* NodeFromPrefabFile(Object* parent, const String& reference, const String& file, const String& prefab)
{
    String error;
    XmlDocument* document = ReadXmlFile(file.text(), &error);
    if (!document) {
        LogLine("ChildNodeFromXmlFile: %s", error.text());
        return nullptr;
    }
    Object* node = nullptr;
    NodeRef root(document->CreateNode(0, nullptr));
    if (!root.node || !document->FirstChild(root.node, "Prefabs") || !root.node->IsType(XML_ELEMENT)) {
        LogLine("ChildNodeFromXmlFile: Prefabs node should be root node in %s", file.text());
    } else {
        NodeRef at(document->CreateNode(0, nullptr));
        bool found = false;
        for (bool more = at.node && root.node->FirstChild(at.node, "Node"); more;
             more = at.node->NextSibling(at.node, "Node")) {
            if (at.node->IsType(XML_ELEMENT) && CompareText(Text(at.node->Attribute("name")), prefab.text()) == 0) {
                found = true;
                break;
            }
        }
        if (!found) {
            LogLine("ChildNodeFromXmlFile: cannot find %s in %s", prefab.text(), file.text());
        } else {
            // If the element found is itself an extern reference, the inner call marks the node
            // first and SetExtern below replaces that mark, so the outermost reference is the one
            // saved.
            node = ChildNodeFromXmlNode(parent, document, at.node);
            if (node)
                node->SetExtern(reference);
        }
    }
    document->Release();
    return node;
}

}  // namespace

Object* ChildNodeFromXmlFile(Object* parent, const char* reference)
{
    String whole(Text(reference));
    // The reference is split at the colon: "ui/common.xml:OkButton" means the element named
    // OkButton in ui/common.xml.
    int colon = whole.find(":");
    if (colon < 0) {
        LogLine("ChildNodeFromXmlFile: invalid 'extern' format :%s", whole.text());
        return nullptr;
    }
    if (prefabDepth >= MAX_PREFAB_DEPTH) {
        LogLine("ChildNodeFromXmlFile: prefabs nest deeper than %d at %s", MAX_PREFAB_DEPTH, whole.text());
        return nullptr;
    }
    // Raised just around the nested load, so it measures depth and not the number of prefabs. A
    // prefab that refers to itself stops at the limit instead of using up the stack.
    ++prefabDepth;
    Object* node = NodeFromPrefabFile(parent, whole, whole.substr(0, colon), whole.substr(colon + 1));
    --prefabDepth;
    return node;
}
