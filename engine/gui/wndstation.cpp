// The window station: event routing, the modal stack, focus and capture.
#include "wndstation.h"

#include <algorithm>
#include <new>

#include "coreservices.h"
#include "kvxassert.h"
#include "logfile.h"

// Routes events to windows and keeps the pointers that decide where they go: hover, capture,
// focus, active window and the modal stack. HandleEvent sorts by type; mouse events go to the
// capture or through a hit test of the child tree, keys to the focus window and up its parents,
// and ModalLimit turns both to the top modal window when they fall outside it. SetActive ties
// activation, focus and front order together. OnWindowRemoved and OnWindowDestroyed must run while
// the leaving window is still readable, so that no pointer outlives it.
WndStation* wndStationPtr = nullptr;

namespace {

bool InSubtree(const Wnd* w, const Wnd* root) { return w && (w == root || w->IsDescendantOf(root)); }

// Walks the subtree under root comparing pointers only: value may name a
// window that no longer exists.
bool SubtreeHolds(const Object* root, intptr_t value)
{
    // Objects that are not a Wnd cast to null, so a zero value would match them; an empty event
    // parameter must match nothing.
    if (!value)
        return false;
    if ((intptr_t) static_cast<const Wnd*>(dynamic_cast<const Wnd*>(root)) == value)
        return true;
    for (const Object* c = root->GetFirstChild(); c; c = c->GetNextSibling())
        if (SubtreeHolds(c, value))
            return true;
    return false;
}

const String emptyText;

// Mouse events carry two signed 16-bit halves: low x, high y.
float Low16(intptr_t p) { return (float)(int16_t)(uint16_t)(p & 0xFFFF); }
// For p = 0xFFF60005 the low half gives 5 and the high half, 0xFFF6, gives -10; without the
// int16_t step it would be 65526.
float High16(intptr_t p) { return (float)(int16_t)(uint16_t)(((uint32_t)p >> 16) & 0xFFFF); }

}  // namespace

WndStation::WndStation()
    : m_hoverWnd(this), m_capture(nullptr), m_focusWnd(this), m_active(this), m_modalResult(0),
      m_cursor(), m_stringPages{}, m_created(false)
{
    wndStationPtr = this;
    m_style = 0;
    CreateAs("WndStation", 1, Rect(0, 0, 1024, 768), 0, CLASS_WND_STATION);
}

WndStation::~WndStation()
{
    // The children go while the station can still forget its references
    // into them; only then does the station stop being the station.
    Destroy();
    m_modalStack.clear();
    wndStationPtr = nullptr;
    for (String*& page : m_stringPages) {
        delete[] page;
        page = nullptr;
    }
}

void WndStation::Destroy()
{
    while (Object* child = m_firstChild) {
        RemoveChild(child);
        // The loop ends only once no first child is left, so a child that RemoveChild left in
        // place is unlinked here before it is deleted.
        if (m_firstChild == child)
            UnlinkChild(child);
        delete child;
    }
    ReleaseResources();
    m_created = false;
}

const String& WndStation::GetText(uint16_t key) const
{
    const String* page = m_stringPages[key >> 8];
    return page ? page[key & 0xFF] : emptyText;
}

// Texts sit in pages of 256, allocated on the first write: key 0x0203 is slot 3 of page 2. When
// the allocation fails the text is dropped, and GetText goes on returning emptyText for that page.
void WndStation::SetText(uint16_t key, const String& text)
{
    String*& page = m_stringPages[key >> 8];
    if (!page)
        page = new (std::nothrow) String[256];
    if (!page) {
        LogLine("WndStation: out of memory for the text %u", (unsigned)key);
        return;
    }
    page[key & 0xFF] = text;
}

Wnd* WndStation::SetCapture(Wnd* window)
{
    Wnd* previous = m_capture;
    m_capture = window;
    return previous;
}

bool WndStation::IsModal(const Wnd* window) const
{
    return std::find(m_modalStack.begin(), m_modalStack.end(), window) != m_modalStack.end();
}

bool WndStation::PostNotify(Wnd* sender, Wnd* listener, intptr_t parameter)
{
    Post(EVENT_NOTIFY, (intptr_t)sender, (intptr_t)listener, parameter);
    return true;
}

// Compares only the parameters that hold window pointers for the event's type. The p2 of
// EVENT_MODAL_END is a result number, which could equal an address by chance.
bool WndStation::EventNamesSubtree(const Event& e, const Wnd* root)
{
    switch (e.type) {
    case EVENT_NOTIFY: return SubtreeHolds(root, e.p1) || SubtreeHolds(root, e.p2);
    case EVENT_MODAL_END:
    case EVENT_MODAL_ENDED: return SubtreeHolds(root, e.p1);
    default: return false;
    }
}

void WndStation::OnWindowDestroyed(Wnd* window)
{
    if (window == this)
        return;
    // A tree that was never attached gets no OnWindowRemoved from the
    // station's side: whatever still points into it is let go here, without
    // calling into the window that is going.
    if (InSubtree(m_active, window))
        m_active = this;
    if (InSubtree(m_focusWnd, window))
        m_focusWnd = this;
    if (InSubtree(m_capture, window))
        m_capture = nullptr;
    if (InSubtree(m_hoverWnd, window))
        m_hoverWnd = this;
    StationCancelEvents(window);
}

// The old window hears of the loss while m_focusWnd still names it. An unchanged target is not
// filtered out: it gets a loss and then a gain. The new window must not be null.
void WndStation::MoveFocus(Wnd* to)
{
    if (m_focusWnd)
        m_focusWnd->OnFocusLost();
    m_focusWnd = to;
    to->OnFocusGained();
}

// The first child is the front one, since hit tests start there. The walk repeats this for the
// parents up to the root. With children A, B, C, raising C links B to C's successor and C to A,
// giving C, A, B.
void WndStation::BringToFront(Wnd* w)
{
    for (Object* o = w; o && o->m_parent; o = o->m_parent) {
        Object* parent = o->m_parent;
        KVX_ASSERT(parent->IsDirectChild(o));
        if (parent->m_firstChild == o)
            continue;
        Object* prev = parent->m_firstChild;
        while (prev && prev->m_nextSibling != o)
            prev = prev->m_nextSibling;
        KVX_ASSERT(NULL != prev);
        prev->m_nextSibling = o->m_nextSibling;
        o->m_nextSibling = parent->m_firstChild;
        parent->m_firstChild = o;
    }
}

bool WndStation::SetActive(Wnd* w)
{
    if (!w)
        w = this;
    if (w == m_active)
        return false;
    Wnd* old = m_active;
    if (old) {
        old->OnActivate(0);
        if (old->GetStyle() & WND_TAKES_FOCUS)
            MoveFocus(this);
    }
    // Stored before OnActivate(1), so that a handler activating a child starts from w and the test
    // below can see that it moved on.
    m_active = w;
    w->OnActivate(1);
    // The activation handler may have moved on to a child (dialogs select
    // their first tab stop); only a window still active takes the focus.
    if (m_active == w && (w->GetStyle() & WND_TAKES_FOCUS))
        MoveFocus(w);
    BringToFront(w);
    return true;
}

// Unlike OnWindowDestroyed, this calls handlers of the leaving windows, so child must still be
// fully alive. Focus is tested after activation because SetActive may already have moved it.
void WndStation::OnWindowRemoved(Wnd* parent, Wnd* child)
{
    if (InSubtree(m_active, child))
        SetActive(parent);
    if (InSubtree(m_active, child))  // the parent handed activation back down
        m_active = parent;
    if (InSubtree(m_focusWnd, child))
        MoveFocus(this);
    if (InSubtree(m_capture, child))
        m_capture = nullptr;
    if (InSubtree(m_hoverWnd, child))
        m_hoverWnd = parent;
    StationCancelEvents(child);
}

// Null and a window already on the stack are refused, so a window is there at most once and
// EndModal can erase a single entry.
bool WndStation::BeginModal(ModalWnd* window)
{
    if (!window || IsModal(window))
        return false;
    if (!window->GetParent())
        AddChild(window);
    m_modalStack.push_back(window);
    SetActive(window);
    return true;
}

// The window need not be the top one: with A, B on the stack, ending A leaves B to be activated.
// An empty stack passes null, which SetActive turns into the station. For a window not on the
// stack nothing changes, m_modalResult included.
void WndStation::EndModal(Wnd* window, int result)
{
    auto at = std::find(m_modalStack.begin(), m_modalStack.end(), window);
    if (at == m_modalStack.end())
        return;
    ModalWnd* ended = *at;
    m_modalStack.erase(at);
    m_modalResult = result;
    if (ended->GetEndUnlink() && ended->GetParent() == this)
        RemoveChild(ended);
    SetActive(m_modalStack.empty() ? nullptr : m_modalStack.back());
    Post(EVENT_MODAL_ENDED, (intptr_t)ended, 0, 0);
}

// Searches depth first, front child first. A hidden or missed child rules out its whole subtree. A
// WND_HIT_TRANSPARENT window with no hit below it returns null, and the caller's loop goes on to
// the siblings behind it.
Wnd* WndStation::FindWindowAt(Wnd* window, Point2 p)
{
    for (Object* o = window->GetFirstChild(); o; o = o->GetNextSibling()) {
        Wnd* child = dynamic_cast<Wnd*>(o);
        if (!child || !child->IsVisible() || !child->HitTest(p))
            continue;
        if (Wnd* hit = FindWindowAt(child, p))
            return hit;
    }
    return (window->GetStyle() & WND_HIT_TRANSPARENT) ? nullptr : window;
}

Wnd* WndStation::ModalLimit(Wnd* target) const
{
    if (m_modalStack.empty() || !target)
        return target;
    Wnd* top = m_modalStack.back();
    if (target == top)
        return target;
    Wnd* parent = target->ParentWnd();
    if (parent && (parent == top || parent->IsDescendantOf(top)))
        return target;
    return top;
}

int WndStation::RouteMouse(const Event* e)
{
    float x = Low16(e->p1), y = High16(e->p1);
    float dx = Low16(e->p2), dy = High16(e->p2);
    StationScreenToVirtual(&x, &y);
    StationScreenToVirtual(&dx, &dy);
    Point2 p = {x, y};
    // Capture skips the hit test but not ModalLimit below, so a capturing window outside the top
    // modal one does not get the event.
    Wnd* target = m_capture;
    if (!target) {
        for (Object* o = m_firstChild; o && !target; o = o->GetNextSibling()) {
            Wnd* child = dynamic_cast<Wnd*>(o);
            if (child && child->IsVisible() && child->HitTest(p))
                target = FindWindowAt(child, p);
        }
        if (!target)
            target = (m_style & WND_HIT_TRANSPARENT) ? nullptr : this;
    }
    target = ModalLimit(target);
    // A hit-transparent station with nothing under the point takes nothing.
    if (!target)
        return 0;
    Point2 local = target->ScreenToLocal(p);
    if (target != m_hoverWnd) {
        if (m_hoverWnd)
            m_hoverWnd->OnMouseLeave();
        target->OnMouseEnter();
        m_hoverWnd = target;
    }
    Point2 motion = {dx, dy};
    bool handled = false;
    switch (e->type) {
    case EVENT_MOUSE_MOVE: handled = target->OnMouseMove(local, motion); break;
    case EVENT_MOUSE_BUTTON0: handled = target->OnLButton((int)e->p2, local); break;
    case EVENT_MOUSE_BUTTON1: handled = target->OnRButton((int)e->p2, local); break;
    case EVENT_MOUSE_BUTTON2: handled = target->OnMButton((int)e->p2, local); break;
    default: handled = target->OnWheel((int)Low16(e->p2), local); break;
    }
    // From here target is only compared, not read, since its handler may have destroyed it.
    if (target == this)
        return OnMessage(e);
    return handled ? 1 : 0;
}

// Offers the key to the focus window, or to the top modal one, then to the parents until one takes
// it. The station is left out of the walk and sees the key through OnMessage only when it is
// itself the start.
int WndStation::RouteKey(const Event* e)
{
    if (!m_focusWnd)
        return 0;
    Wnd* start = ModalLimit(m_focusWnd);
    int pressed = e->type == EVENT_KEY_DOWN ? 1 : 0;
    // The walk stops at the window that takes the key: its handler may have
    // destroyed it (a dialog closing on Enter), so it is not read again.
    bool taken = false;
    for (Wnd* w = start; w && w != this; w = w->ParentWnd()) {
        if (w->OnKey(e->p1, pressed)) {
            taken = true;
            break;
        }
    }
    if (start == this)
        return OnMessage(e);
    return taken ? 1 : 0;
}

void WndStation::VideoModeChanged(Wnd* w)
{
    w->OnVideoModeChanged();
    for (Object* o = w->GetFirstChild(); o; o = o->GetNextSibling())
        if (Wnd* child = dynamic_cast<Wnd*>(o))
            VideoModeChanged(child);
}

int WndStation::HandleEvent(const Event* e)
{
    int result = 0;
    switch (e->type) {
    case EVENT_VIDEO_MODE: VideoModeChanged(this); break;
    case EVENT_FOCUS_LOST:
    case EVENT_FOCUS_GAINED: result = 1; break;
    case EVENT_KEY_DOWN:
    case EVENT_KEY_UP: result = RouteKey(e); break;
    case EVENT_MOUSE_MOVE:
    case EVENT_MOUSE_BUTTON0:
    case EVENT_MOUSE_BUTTON1:
    case EVENT_MOUSE_BUTTON2:
    case EVENT_MOUSE_WHEEL: result = RouteMouse(e); break;
    case EVENT_MODAL_END: {
        ModalWnd* window = reinterpret_cast<ModalWnd*>(e->p1);
        // IsModal only compares the pointer with the stack, so CanEndModal is not called on a
        // window that has already left it. A refusal drops the request, yet the event still counts
        // as handled.
        if (window && IsModal(window) && window->CanEndModal())
            EndModal(window, (int)e->p2);
        result = 1;
        break;
    }
    case EVENT_NOTIFY: {
        Wnd* sender = reinterpret_cast<Wnd*>(e->p1);
        Wnd* listener = reinterpret_cast<Wnd*>(e->p2);
        if (listener)
            listener->OnNotify(sender, sender ? sender->GetId() : 0, e->p3);
        result = 1;
        break;
    }
    default: break;
    }
    // Types above 0xFFFF also go to OnMessage, whose answer is ignored: the result is 0.
    if (e->type > 0xFFFF) {
        OnMessage(e);
        result = 0;
    }
    return result;
}
