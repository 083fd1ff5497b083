// GUI windows: Wnd is an Object of the tree with a caption, a style, a
// rectangle relative to its parent, focus and hover state, a tab order and
// an id, and the event slots the window station calls while it routes mouse
// and key events. ModalWnd sits on the station's modal stack and ends
// itself on Escape.
//
// Rules:
// - Points are window-local coordinates of the 1024 x 768 virtual screen.
// - Destroying a window unlinks it from its parent, then destroys its
//   children front first, each with its subtree.
// - Every removal of a child passes through the station (when there is one)
//   so that its hover, capture, focus and active references stay live.
// - Drawing goes through the skin server; until it exists the draw slots
//   draw nothing. Main thread only.
#pragma once

#include <stdint.h>

#include "clazz.h"

class WndStation;

// Placement and clip rectangles of one draw on the virtual screen.
struct DrawContext
{
    uint32_t flags;
    Rect placement;
    Rect clip;
};

// A mouse-cursor image: a texture (-1 = none), its size and the point of the
// image that marks the mouse position, virtual-screen units. The texture
// belongs to the render device of the skin server; Release gives it back.
struct Cursor
{
    int texture;
    float sizeX, sizeY, hotX, hotY;

    Cursor() : texture(-1), sizeX(0), sizeY(0), hotX(0), hotY(0) {}
    // Reads the cursor script (an ini with the section "CURSOR" and the keys
    // FACE, SIZE_X, SIZE_Y, SPOT_X, SPOT_Y); false with one log line when the
    // file cannot be opened, else Set's result.
    bool Load(const char* file);
    // Loads the face (the texture held before is released first) and stores
    // the size and the hot spot; false when the face did not load (texture -1).
    bool Set(const String& file, float sizeX, float sizeY, float hotX, float hotY);
    // The five fields of other, with a reference of its own to the texture.
    void Copy(const Cursor& other);
    // Gives the texture back (when there is a device); texture -1.
    void Release();
};

struct Point2
{
    float x, y;
};

const uint32_t WND_DRAGGABLE = 0x8;
const uint32_t WND_DRAG_CLAMPED = 0x10;
const uint32_t WND_NO_FRAME = 0x40;
const uint32_t WND_HIT_TRANSPARENT = 0x100;
const uint32_t WND_VISIBLE = 0x200;
const uint32_t WND_CENTRED_CAPTION = 0x400;
const uint32_t WND_TAKES_FOCUS = 0x800;
const uint32_t WND_TAB_STOP = 0x1000;
const uint32_t WND_DIALOG = 0x2000;
const uint32_t WND_DEFAULT_STYLE = 0x20C;

// KeyChar values the windows look at (low byte id, high byte modifiers).
const int KEYCHAR_ESCAPE = 1;
const int KEYCHAR_TAB = 3;
const int KEYCHAR_SHIFTS = 0x3000;

class Wnd : public Object
{
public:
    Wnd();
    ~Wnd() override;

    Object* Clone() override;
    // "org", "style", "order", "id" and the caption, then the Object part;
    // each of the four that is missing or malformed reads as 0 (an extern
    // node's reference element thus replaces what its prefab gave).
    bool ReadFromXmlNode(XmlDocument* document, XmlNode* element) override;
    bool WriteToXmlNode(XmlDocument* document, XmlNode* element) override;
    // Lets the station drop its references into the child's subtree first.
    bool RemoveChild(Object* child) override;

    // A style of 0 keeps the current style; any other gains WND_VISIBLE.
    virtual bool Create(const String& caption, uint32_t style, const Rect& rect, int id);
    virtual void DrawFrame(const DrawContext& context, int colour);
    virtual void DrawCaption(const DrawContext& context);
    virtual bool Draw(const DrawContext& context);
    virtual void OnVideoModeChanged() {}
    virtual bool OnMouseEnter();
    virtual bool OnMouseLeave();
    virtual bool OnMouseMove(Point2 p, Point2 motion);
    virtual bool OnLButton(int down, Point2 p);
    virtual bool OnRButton(int down, Point2 p) { return true; }
    virtual bool OnMButton(int down, Point2 p) { return true; }
    virtual bool OnWheel(int steps, Point2 p) { return true; }
    virtual bool OnKey(intptr_t key, int pressed);
    virtual bool OnFocusLost();
    virtual bool OnFocusGained();
    virtual bool OnNotify(Wnd* sender, int senderId, intptr_t parameter) { return false; }
    virtual bool OnActivate(int active);
    virtual bool GetCursor(Cursor* out) { return false; }

    static WndStation* GetStation();
    // The virtual-screen point lies inside the window ([x, x + width)).
    bool HitTest(Point2 p) const;
    Point2 LocalToScreen(Point2 p) const;
    Point2 ScreenToLocal(Point2 p) const;
    // The tab-stop child with the nearest higher (reverse: lower) tab order
    // than current, wrapping to the lowest (highest); without current the
    // walk starts at order 0, so the first stop is the nearest order above
    // 0, and order 0 only when no higher one exists. Null without stops.
    Wnd* NextTabStop(Wnd* current, bool reverse) const;
    // Posts EVENT_NOTIFY to the parent; always false.
    bool NotifyParent(intptr_t parameter);
    // other (not null) is this window's parent, grandparent ...
    bool IsDescendantOf(const Wnd* other) const;

    String GetCaption() const { return m_caption; }
    Rect GetRect() const { return m_rect; }
    void SetRect(const Rect& rect) { m_rect = rect; }
    bool IsVisible() const { return (m_style & WND_VISIBLE) != 0; }
    uint32_t GetStyle() const { return m_style; }
    void SetStyle(uint32_t style) { m_style = style; }
    int GetTabOrder() const { return m_tabOrder; }
    void SetTabOrder(int order) { m_tabOrder = order; }
    int GetId() const { return m_id; }
    bool HasFocus() const { return m_focus != 0; }
    bool IsHovered() const { return m_hover != 0; }
    bool IsDragging() const { return m_dragState != 0; }
    void SetEndUnlink(bool unlink) { m_endUnlink = unlink ? 1 : 0; }
    bool GetEndUnlink() const { return m_endUnlink != 0; }
    Wnd* ParentWnd() const;

protected:
    // The shared step of Create with the class id of the caller.
    bool CreateAs(const String& caption, uint32_t style, const Rect& rect, int id, int classId);
    // The Tab walk of dialogs; true when the key was Tab in a dialog.
    bool HandleTab(intptr_t key, int pressed);
    void DragMove(Point2 p);
    // The last move of a drag at p; gives the capture back and ends the drag.
    void EndDrag(Point2 p);
    Point2 ParentOrigin() const;
    void ClampToParent(Point2* position) const;

    int m_dragState;
    Point2 m_grabPoint;
    Point2 m_lastDragPoint;
    Point2 m_dragStart;
    Point2 m_dragPosition;
    int m_tabOrder;
    String m_caption;
    uint32_t m_style;
    Rect m_rect;
    int m_frameColour;
    uint8_t m_focus;
    uint8_t m_hover;
    int m_id;
    uint8_t m_endUnlink;
    int m_captionMode;
};

class ModalWnd : public Wnd
{
public:
    ModalWnd();
    // Ends the window first when it is on the modal stack.
    ~ModalWnd() override;

    bool Create(const String& caption, uint32_t style, const Rect& rect, int id) override;
    // Tab as Wnd; a bare Escape press on a window of the modal stack posts
    // EVENT_MODAL_END for it.
    bool OnKey(intptr_t key, int pressed) override;
    // Asked by the station before the window is ended.
    virtual bool CanEndModal() { return true; }
};
