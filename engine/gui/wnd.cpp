// Windows: construction, the tree operations, hit testing, dragging, Tab
// navigation, activation and the XML form.
#include "wnd.h"

#include <stdio.h>
#include <stdlib.h>

#include <new>

#include "gfxserver.h"
#include "kvxassert.h"
#include "logfile.h"
#include "wndstation.h"
#include "xml.h"

Wnd::Wnd()
    : m_dragState(0), m_grabPoint{0, 0}, m_lastDragPoint{0, 0}, m_dragStart{0, 0}, m_dragPosition{0, 0}, m_tabOrder(0),
      m_style(WND_DEFAULT_STYLE), m_frameColour(0), m_focus(0), m_hover(0), m_id(0), m_endUnlink(0), m_captionMode(2)
{
    m_classId = CLASS_WND;
}

Wnd::~Wnd()
{
    if (m_parent)
        m_parent->RemoveChild(this);
    while (m_firstChild) {
        Object* child = m_firstChild;
        RemoveChild(child);
        if (m_firstChild == child)  // a RemoveChild that refused: unlink anyway
            UnlinkChild(child);
        delete child;
    }
    if (wndStationPtr)
        wndStationPtr->OnWindowDestroyed(this);
}

WndStation* Wnd::GetStation() { return wndStationPtr; }

Wnd* Wnd::ParentWnd() const { return dynamic_cast<Wnd*>(m_parent); }

Object* Wnd::Clone()
{
    Wnd* copy = new (std::nothrow) Wnd();
    if (!copy)
        return nullptr;
    CopyTreeTo(copy);
    copy->m_tabOrder = m_tabOrder;
    copy->m_caption = m_caption;
    copy->m_style = m_style;
    copy->m_rect = m_rect;
    copy->m_frameColour = m_frameColour;
    copy->m_id = m_id;
    copy->m_endUnlink = m_endUnlink;
    copy->m_captionMode = m_captionMode;
    return copy;
}

bool Wnd::RemoveChild(Object* child)
{
    if (!child || !IsDirectChild(child))
        return false;
    Wnd* window = dynamic_cast<Wnd*>(child);
    if (window && wndStationPtr)
        wndStationPtr->OnWindowRemoved(this, window);
    return UnlinkChild(child);
}

bool Wnd::CreateAs(const String& caption, uint32_t style, const Rect& rect, int id, int classId)
{
    m_caption = caption;
    m_rect = rect;
    m_id = id;
    m_classId = classId;
    if (style != 0)
        m_style = style | WND_VISIBLE;
    return true;
}

bool Wnd::Create(const String& caption, uint32_t style, const Rect& rect, int id)
{
    return CreateAs(caption, style, rect, id, CLASS_WND);
}

void Wnd::DrawFrame(const DrawContext& context, int colour)
{
    gfxServer.DrawFrame(context, Rect(0, 0, m_rect.width, m_rect.height), (uint32_t)colour);
}

void Wnd::DrawCaption(const DrawContext& context)
{
    Point2 at = {2, 2};
    if (m_style & WND_CENTRED_CAPTION) {
        Point2 size = gfxServer.MeasureText(m_caption, nullptr);
        at.x = context.placement.width * 0.5f - size.x * 0.5f;
        at.y = context.placement.height * 0.5f - size.y * 0.5f;
    }
    gfxServer.DrawText(context, at, m_caption, m_captionMode);
}

bool Wnd::Draw(const DrawContext& context)
{
    if (!(m_style & WND_NO_FRAME))
        DrawFrame(context, m_frameColour);
    DrawCaption(context);
    return true;
}

// The hover and focus notices only record the new state and report it handled.
static bool Mark(uint8_t* flag, uint8_t value)
{
    *flag = value;
    return true;
}

bool Wnd::OnMouseEnter() { return Mark(&m_hover, 1); }

bool Wnd::OnMouseLeave() { return Mark(&m_hover, 0); }

bool Wnd::OnFocusLost() { return Mark(&m_focus, 0); }

bool Wnd::OnFocusGained() { return Mark(&m_focus, 1); }

Point2 Wnd::ParentOrigin() const
{
    Point2 origin = {0, 0};
    for (const Wnd* w = ParentWnd(); w; w = w->ParentWnd()) {
        origin.x += w->m_rect.x;
        origin.y += w->m_rect.y;
    }
    return origin;
}

Point2 Wnd::LocalToScreen(Point2 p) const
{
    Point2 origin = ParentOrigin();
    return Point2{p.x + origin.x + m_rect.x, p.y + origin.y + m_rect.y};
}

Point2 Wnd::ScreenToLocal(Point2 p) const
{
    Point2 origin = ParentOrigin();
    return Point2{p.x - origin.x - m_rect.x, p.y - origin.y - m_rect.y};
}

bool Wnd::HitTest(Point2 p) const
{
    Point2 local = ScreenToLocal(p);
    return local.x >= 0 && local.x < m_rect.width && local.y >= 0 && local.y < m_rect.height;
}

bool Wnd::IsDescendantOf(const Wnd* other) const
{
    KVX_ASSERT(other);
    for (const Object* o = m_parent; o; o = o->GetParent())
        if (o == other)
            return true;
    return false;
}

// The new position stays within [0, parent width - width] (and the same for
// the heights), in the parent's own coordinates.
void Wnd::ClampToParent(Point2* position) const
{
    const Wnd* parent = ParentWnd();
    if (!(m_style & WND_DRAG_CLAMPED) || !parent)
        return;
    float maxX = parent->m_rect.width - m_rect.width;
    float maxY = parent->m_rect.height - m_rect.height;
    if (position->x > maxX)
        position->x = maxX;
    if (position->y > maxY)
        position->y = maxY;
    if (position->x < 0)
        position->x = 0;
    if (position->y < 0)
        position->y = 0;
}

void Wnd::DragMove(Point2 p)
{
    Point2 position = {m_rect.x + p.x - m_grabPoint.x, m_rect.y + p.y - m_grabPoint.y};
    ClampToParent(&position);
    m_lastDragPoint = p;
    m_dragPosition = position;
    m_rect.x = position.x;
    m_rect.y = position.y;
}

void Wnd::EndDrag(Point2 p)
{
    DragMove(p);
    WndStation* station = GetStation();
    if (station && station->GetCapture() == this)
        station->SetCapture(nullptr);
    m_rect.x = m_dragPosition.x;
    m_rect.y = m_dragPosition.y;
    m_dragState = 0;
}

bool Wnd::OnMouseMove(Point2 p, Point2 motion)
{
    if (!m_dragState)
        return true;
    WndStation* station = GetStation();
    if (station && station->GetCapture() == this) {
        DragMove(p);
        return true;
    }
    // The capture was taken away: the drag is cancelled and the window goes
    // back to where it stood at the press.
    m_rect.x = m_dragStart.x;
    m_rect.y = m_dragStart.y;
    m_dragState = 0;
    return true;
}

bool Wnd::OnLButton(int down, Point2 p)
{
    WndStation* station = GetStation();
    if (m_dragState && !down) {
        // A release ends the drag wherever the pointer is, so that a clamped
        // drag released outside the window gives the capture back.
        EndDrag(p);
    }
    if (p.x < 0 || p.x >= m_rect.width || p.y < 0 || p.y >= m_rect.height)
        return false;
    if (m_style & WND_DRAGGABLE) {
        if (down && !m_dragState) {
            if (station)
                station->SetCapture(this);
            m_dragState = 1;
            m_grabPoint = p;
            m_dragStart = Point2{m_rect.x, m_rect.y};
        } else if (m_dragState)
            EndDrag(p);
    }
    if (station)
        station->SetActive(this);
    return true;
}

Wnd* Wnd::NextTabStop(Wnd* current, bool reverse) const
{
    // Tab goes to the nearest higher order present, wrapping from the highest
    // to the lowest; Shift+Tab to the nearest lower one, wrapping the other way.
    // Without a current window the walk starts from order 0, so the first
    // stop is order 1 (order 0 only when nothing higher exists).
    Wnd* best = nullptr;
    Wnd* wrap = nullptr;
    int at = current ? current->m_tabOrder : 0;
    for (Object* o = m_firstChild; o; o = o->GetNextSibling()) {
        Wnd* w = dynamic_cast<Wnd*>(o);
        if (!w || !(w->m_style & WND_TAB_STOP))
            continue;
        int order = w->m_tabOrder;
        bool after = reverse ? order < at : order > at;
        if (after && (!best || (reverse ? order > best->m_tabOrder : order < best->m_tabOrder)))
            best = w;
        if (!wrap || (reverse ? order > wrap->m_tabOrder : order < wrap->m_tabOrder))
            wrap = w;
    }
    return best ? best : wrap;
}

bool Wnd::HandleTab(intptr_t key, int pressed)
{
    if (!(m_style & WND_DIALOG) || pressed != 1 || ((int)key & 0xCFFF) != KEYCHAR_TAB)
        return false;
    WndStation* station = GetStation();
    Wnd* active = station ? station->GetActive() : nullptr;
    if (!active)
        return true;
    Wnd* parent = active->ParentWnd();
    if (parent && (parent == this || parent->IsDescendantOf(this))) {
        Wnd* next = parent->NextTabStop(active, ((int)key & KEYCHAR_SHIFTS) != 0);
        if (next && next != active)
            station->SetActive(next);
    }
    return true;
}

bool Wnd::OnKey(intptr_t key, int pressed) { return HandleTab(key, pressed); }

bool Wnd::OnActivate(int active)
{
    if (active && (m_style & WND_DIALOG)) {
        Wnd* first = NextTabStop(nullptr, false);
        if (first && GetStation())
            GetStation()->SetActive(first);
    }
    return true;
}

bool Wnd::NotifyParent(intptr_t parameter)
{
    Wnd* parent = ParentWnd();
    if (parent && GetStation())
        GetStation()->PostNotify(this, parent, parameter);
    return false;
}

bool Wnd::ReadFromXmlNode(XmlDocument* document, XmlNode* element)
{
    // A missing or malformed attribute reads as 0, whatever the window held.
    Rect rect;
    const char* org = element->Attribute("org");
    if (org && sscanf(org, "%f %f %f %f", &rect.x, &rect.y, &rect.width, &rect.height) != 4)
        rect = Rect();
    const char* styleText = element->Attribute("style");
    unsigned long style = styleText ? strtoul(styleText, nullptr, 10) : 0;
    m_tabOrder = 0;
    ReadIntAttribute(m_tabOrder, element, "order");
    // The id is written with "%u": read it back the same way, so that a
    // negative id survives where long is 32-bit.
    const char* idText = element->Attribute("id");
    int id = idText ? (int)(uint32_t)strtoul(idText, nullptr, 10) : 0;
    // The caption is the "name" unless the writer recorded a different one.
    String caption;
    if (element->Attribute("noCaption"))
        caption = "";
    else if (!ReadStringAttribute(caption, element, "caption"))
        ReadStringAttribute(caption, element, "name");
    if (!Create(caption, (uint32_t)style, rect, id))
        return false;
    return Object::ReadFromXmlNode(document, element);
}

bool Wnd::WriteToXmlNode(XmlDocument* document, XmlNode* element)
{
    if (!Object::WriteToXmlNode(document, element))
        return false;
    char text[256];
    snprintf(text, sizeof text, "%.3f %.3f %.3f %.3f", m_rect.x, m_rect.y, m_rect.width, m_rect.height);
    element->SetAttribute("org", text);
    snprintf(text, sizeof text, "%u", m_style);
    element->SetAttribute("style", text);
    snprintf(text, sizeof text, "%d", m_tabOrder);
    element->SetAttribute("order", text);
    snprintf(text, sizeof text, "%u", (unsigned)m_id);
    element->SetAttribute("id", text);
    // "name" stays the object name, so that siblings with equal or empty
    // captions read back; a caption that differs goes beside it.
    if (m_caption != m_name) {
        if (m_caption.empty())
            element->SetAttribute("noCaption", "1");
        else
            element->SetAttribute("caption", m_caption.text());
    }
    return true;
}

ModalWnd::ModalWnd()
{
    m_classId = CLASS_MODAL_WND;
    m_style |= WND_DIALOG;
}

ModalWnd::~ModalWnd()
{
    if (wndStationPtr && wndStationPtr->IsModal(this))
        wndStationPtr->EndModal(this, 0);
}

bool ModalWnd::Create(const String& caption, uint32_t style, const Rect& rect, int id)
{
    // A modal window stays a dialog whatever style it is given.
    return CreateAs(caption, style ? style | WND_DIALOG : 0, rect, id, CLASS_MODAL_WND);
}

bool ModalWnd::OnKey(intptr_t key, int pressed)
{
    if (HandleTab(key, pressed))
        return true;
    WndStation* station = GetStation();
    if (station && station->IsModal(this) && pressed == 1 && ((int)key & 0xFFFF) == KEYCHAR_ESCAPE) {
        station->Post(EVENT_MODAL_END, (intptr_t)this, 0, 0);
        return true;
    }
    return false;
}
