// The GUI's object tree and its class registry: Object is a node with a
// class id, a name, an optional prefab reference, a parent and an ordered
// child list; the registry creates objects by class id so that a tree can
// be rebuilt from its XML form, with nodes taken from prefab files.
//
// Rules:
// - An element per object; children are "Node" elements in child-list
//   order. "name" is the object name, "class" the registry name, "extern"
//   (file:prefab) a prefab reference; a prefab file's root is "Prefabs".
// - A failed read leaves what was built so far attached; the child being
//   created by the failing call is destroyed. Every failure writes one line.
// - Prefab references nest at most MAX_PREFAB_DEPTH deep (a cycle fails),
//   and one read makes at most MAX_LAYOUT_NODES nodes.
// - The class "WndStation" is refused like an unknown class: the station
//   exists once, as the Application's base.
// - Object's destructor frees only its own fields; windows also unlink and
//   destroy their subtree. Main thread only.
#pragma once

#include "rect.h"
#include "stringkvx.h"

class XmlDocument;
class XmlNode;
class Wnd;

enum ClassId
{
    CLASS_WND = 0,
    CLASS_MODAL_WND = 1,
    CLASS_WND_STATION = 2,
    CLASS_EDIT_WND = 3,
    CLASS_BUTTON_WND = 4,
    CLASS_CHECK_BUTTON_WND = 5,
    CLASS_SLIDER_WND = 6,
    CLASS_OBJECT = 10,  // a bare Object, and the answer for an unknown name
};

struct ClassEntry
{
    int id;
    const char* name;
};
const int CLASS_TABLE_SIZE = 7;
extern const ClassEntry ClassTable[CLASS_TABLE_SIZE];

// Prefab references followed inside one another before a read gives up.
const int MAX_PREFAB_DEPTH = 16;
// Nodes one layout read may make, its prefabs included; the node that
// would pass the limit and every later one fails.
const int MAX_LAYOUT_NODES = 4096;

// The running number of default names; a negative value counts as 0.
extern int objectCounter;

class Object
{
public:
    // Class id 10, the name "Object<n>" from objectCounter.
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // A copy of the tree part (class id, name, reference, flags, children).
    virtual Object* Clone();
    // The name and the "Node" children; false after one log line.
    virtual bool ReadFromXmlNode(XmlDocument* document, XmlNode* element);
    virtual bool PostLoad(XmlDocument* document, XmlNode* element) { return true; }
    // "name", then "extern" or "class" and the saved children.
    virtual bool WriteToXmlNode(XmlDocument* document, XmlNode* element);
    // Appends child; a child that has a parent is detached from it first.
    virtual bool AddChild(Object* child);
    // Unlinks child; false and nothing touched when it is not a child here.
    virtual bool RemoveChild(Object* child);

    int GetClassId() const { return m_classId; }
    const String& GetName() const { return m_name; }
    void SetName(const String& name) { m_name = name; }
    const String& GetExternRef() const { return m_externRef; }
    bool IsExtern() const { return m_extern != 0; }
    void SetExtern(const String& reference);
    bool IsSaved() const { return m_saved != 0; }
    void SetSaved(bool saved) { m_saved = saved ? 1 : 0; }
    Object* GetParent() const { return m_parent; }
    Object* GetFirstChild() const { return m_firstChild; }
    Object* GetNextSibling() const { return m_nextSibling; }
    // The child named name (byte comparison), or null.
    Object* FindChild(const char* name) const;
    bool IsDirectChild(const Object* child) const;
    int ChildCount() const;

protected:
    // Unlinks child from this object's list; false when it is not there.
    bool UnlinkChild(Object* child);
    void CopyTreeTo(Object* copy);

    int m_classId;
    String m_name;
    String m_externRef;
    uint8_t m_extern;
    uint8_t m_saved;
    Object* m_parent;
    Object* m_firstChild;
    Object* m_nextSibling;

    friend class WndStation;
};

// A new object of the class; null with one log line for ids without one.
Object* CreateClass(int id);
// The id of an exact, case-sensitive class name; 10 (with a log line) else.
int ClassByName(const char* name);
// The name of a class id; null (with a log line) for an unknown id.
const char* NameByClass(int id);
// Builds one child of parent from an object element; null on failure.
Object* ChildNodeFromXmlNode(Object* parent, XmlDocument* document, XmlNode* element);
// Builds one child of parent from the prefab named by "file:prefab".
Object* ChildNodeFromXmlFile(Object* parent, const char* reference);
