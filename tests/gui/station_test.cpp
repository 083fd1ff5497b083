// The window station on a never-initialised Application: routing, focus,
// activation, capture, dragging, Tab, the modal stack and removal. The back
// buffer is 800 x 600, so back-buffer pixel (400, 300) is virtual (512, 384).
#include <string.h>

#include <string>
#include <vector>

#include "gui_fixture.h"
#include "widgets.h"

namespace {

// The cast is unchecked, so it holds only for a window that really is a ProbeWnd. Windows made
// from another class, such as ModalWnd, are cast to their own type instead.
ProbeWnd* Probe(Wnd* w) { return static_cast<ProbeWnd*>(w); }

// Follows the sibling links from the first child, so the names come out in list order. Tests
// compare whole vectors, which catches a wrong order as well as a missing or extra child.
std::vector<std::string> Names(const Object* parent)
{
    std::vector<std::string> names;
    for (const Object* c = parent->GetFirstChild(); c; c = c->GetNextSibling())
        names.push_back(c->GetName().text());
    return names;
}

// Back-buffer pixel of a virtual coordinate.
int PxX(float x) { return (int)(x * 800 / 1024); }
// Both conversions truncate to a whole pixel, and one pixel is 1.28 virtual units wide and high.
// PxX(110) is 85.9 cut to 85, which the station scales back to 108.8, so a round trip can lose a
// little over one unit.
int PxY(float y) { return (int)(y * 600 / 768); }

// Writes one log entry as it is destroyed, which lets a test read both the order of destruction
// and whether the station pointer was still set at that moment.
class Recorder : public ProbeWnd
{
public:
    explicit Recorder(std::vector<std::string>* log) : log(log) {}
    // The name can still be read here because the base part of the object is destroyed only after
    // this body has run.
    ~Recorder() override { log->push_back(GetName().text() + std::string(wndStationPtr ? " live" : " gone")); }
    std::vector<std::string>* log;
};

// A dialog that closes itself on any key it is given. Its storage is kept
// and filled with a pattern after destruction, so that a later read of the
// window finds garbage rather than the old fields.
class SelfClosing : public ProbeWnd
{
public:
    // Static, because the object no longer exists when the test has to find its memory and free
    // it.
    static void* storage;
    bool OnKey(intptr_t, int) override
    {
        // The address is saved first, since nothing may be read through the object once its
        // destructor has run. The explicit destructor call leaves the memory allocated, and the
        // lines after it touch only the local pointer and the static member.
        void* self = this;
        this->~SelfClosing();
        memset(self, 0xA5, sizeof(SelfClosing));
        storage = self;
        // True means the key was taken, so the caller has no reason to go on to the parent of a
        // window that is gone.
        return true;
    }
};
void* SelfClosing::storage = nullptr;

class WheelProbe : public ProbeWnd
{
public:
    // Each wheel call adds its step count, so order and sign can be checked in one comparison.
    std::vector<int> steps;
    bool OnWheel(int n, Point2) override
    {
        steps.push_back(n);
        return true;
    }
};

}  // namespace

class StationTest : public GuiTest
{
};

TEST_F(StationTest, AKeyHandlerMayDestroyItsOwnWindow)
{
    ProbeWnd* parent = Probe(MakeWnd(app, "parent", Rect(0, 0, 100, 100)));
    // The object passed last is used in place of the default ProbeWnd. It needs WND_TAKES_FOCUS,
    // because keys start at the window with the focus.
    Wnd* dialog = MakeWnd(parent, "dialog", Rect(0, 0, 50, 50), WND_TAKES_FOCUS | WND_VISIBLE, new SelfClosing);
    ASSERT_TRUE(app->SetActive(dialog));
    ASSERT_EQ(dialog, app->GetFocus());
    // The dialog is destroyed inside this call. Whatever the station does once OnKey returns has
    // to work without reading the dialog, whose fields now hold 0xA5 bytes.
    Key(KEYCHAR_ENTER);
    // Shows that the handler ran, and that there is memory to free. The destructor has already
    // run, so the memory goes back through operator delete; a delete expression would destroy the
    // object a second time.
    ASSERT_NE(nullptr, SelfClosing::storage);
    ::operator delete(SelfClosing::storage);
    SelfClosing::storage = nullptr;
    EXPECT_EQ(0, parent->Count("key")) << "the key was taken";
    EXPECT_EQ(nullptr, parent->GetFirstChild());
    // Destroying the focused window hands the focus back to the station, while the key that caused
    // it still stays out of the station's message slot.
    EXPECT_EQ(app, app->GetFocus());
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(StationTest, DeletingAnActivatedTreeThatWasNeverAttachedLeavesNoStationPointerIntoIt)
{
    // The two cases differ in whether the pointers name the deleted window itself or one below it,
    // which is reached only while the tree is being torn down.
    struct Case
    {
        const char* what;
        bool activateChild;
    } cases[] = {{"the root active", false}, {"a child active", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With a null parent the tree never hangs under the station, so its destruction cannot
        // count on a removal from the station's child list to clear the pointers.
        Wnd* root = MakeWnd(nullptr, "root", Rect(0, 0, 100, 100), WND_TAKES_FOCUS | WND_VISIBLE);
        Wnd* child = MakeWnd(root, "child", Rect(0, 0, 10, 10), WND_TAKES_FOCUS | WND_VISIBLE);
        Wnd* target = c.activateChild ? child : root;
        app->SetActive(target);
        ASSERT_EQ(target, app->GetActive());
        ASSERT_EQ(target, app->GetFocus());
        // Active, focus and capture now all name the same window, so one delete has to clear all
        // three.
        app->SetCapture(target);
        delete root;
        // Active, focus and hover fall back to the station itself, but capture falls back to null,
        // which means that no window holds it.
        EXPECT_EQ(app, app->GetActive());
        EXPECT_EQ(app, app->GetFocus());
        EXPECT_EQ(nullptr, app->GetCapture());
        EXPECT_EQ(app, app->GetHover());
        // These two events would go through a stale pointer if one were left. Each lands in the
        // station's message slot, so two events in each of two cases give the four messages
        // counted below.
        Key('a');
        Mouse(EVENT_MOUSE_MOVE, 1, 1);
    }
    EXPECT_EQ(4u, app->messages.size()) << "the station took the later events itself";
}

TEST_F(StationTest, WheelStepsKeepTheirSign)
{
    // The window covers the whole virtual screen, so the wheel events at pixel (10, 10) hit it.
    WheelProbe* w = static_cast<WheelProbe*>(MakeWnd(app, "w", Rect(0, 0, 1024, 768), WND_VISIBLE, new WheelProbe));
    for (int step : {1, -1, 3, -2})
        Mouse(EVENT_MOUSE_WHEEL, 10, 10, PackPair(step, 0));
    // The step travels in one half of a packed value, so unpacking must restore the sign: -1 has
    // to arrive as -1 and not as a large positive number.
    EXPECT_EQ((std::vector<int>{1, -1, 3, -2}), w->steps);
}

TEST_F(StationTest, ActivationSelectsTabOrderOneAndOrderZeroOnlyWhenNothingIsHigher)
{
    struct Case
    {
        // Tab orders of the stops, in the order they are created. {2, 1, 0} expects 1, so the
        // choice goes by value and not by position, and {0, 3} expects 3, the lowest order above
        // zero that is present.
        std::vector<int> orders;
        int expected;
    } cases[] = {{{0, 1, 2}, 1}, {{2, 1, 0}, 1}, {{0}, 0}, {{0, 0}, 0}, {{0, 3}, 3}};
    for (const Case& c : cases) {
        Wnd* dialog = MakeWnd(app, "dialog", Rect(0, 0, 500, 500), WND_DIALOG | WND_VISIBLE);
        for (size_t i = 0; i < c.orders.size(); ++i) {
            std::string name = "t" + std::to_string(i);
            Wnd* stop = MakeWnd(dialog, name.c_str(), Rect(0, 0, 10, 10), WND_TAB_STOP | WND_TAKES_FOCUS | WND_VISIBLE);
            stop->SetTabOrder(c.orders[i]);
        }
        app->SetActive(dialog);
        Wnd* active = app->GetActive();
        // Activating the dialog must pass on to one of its stops. If it stayed on the dialog, the
        // order compared next would be the dialog's own.
        ASSERT_NE(dialog, active);
        EXPECT_EQ(c.expected, active->GetTabOrder()) << "orders from " << c.orders[0];
        // Puts the activation back on the station before the dialog goes, so that the next case
        // starts from the same state. Deleting the dialog takes its stops along.
        app->SetActive(nullptr);
        delete dialog;
    }
}

TEST_F(StationTest, StationStartsCoveringTheVirtualScreen)
{
    EXPECT_EQ(app, wndStationPtr);
    EXPECT_EQ(app, Wnd::GetStation());
    EXPECT_STREQ("WndStation", app->GetCaption().text());
    EXPECT_EQ(0x201u, app->GetStyle());
    // The class registry knows this id under the name WndStation but refuses to create an object
    // for it, as the tree tests show.
    EXPECT_EQ(2, app->GetClassId());
    // The size is in virtual units and is there without any initialisation; it is not the 800
    // pixel width of the back buffer.
    EXPECT_FLOAT_EQ(1024, app->GetRect().width);
    // With no other window in play the station is its own active and focused window, while capture
    // starts as null.
    EXPECT_EQ(app, app->GetActive());
    EXPECT_EQ(app, app->GetFocus());
    EXPECT_EQ(nullptr, app->GetCapture());
}

TEST_F(StationTest, HitTestEdges)
{
    Wnd* parent = MakeWnd(app, "p", Rect(100, 100, 300, 300));
    Wnd* w = MakeWnd(parent, "w", Rect(10, 20, 60, 70));  // 50 x 50 at (110, 120)
    // The left and top edges belong to the window, the right and bottom edges do not. With x from
    // 110 and a width of 50, 159.9 hits and 160 misses.
    struct Case
    {
        float x, y;
        bool hit;
    } cases[] = {{110, 120, true},  {159.9f, 169.9f, true}, {160, 130, false},
                 {130, 170, false}, {109.9f, 130, false},   {130, 119.9f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.hit, w->HitTest(Point2{c.x, c.y})) << c.x << "," << c.y;
    // The offsets of all ancestors are added up: 100 + 10 across and 100 + 20 down give the origin
    // (110, 120), which is local (0, 0).
    Point2 local = w->ScreenToLocal(Point2{110, 120});
    EXPECT_FLOAT_EQ(0, local.x);
    // The way back adds the same origin: 1 + 110 is 111 and 2 + 120 is 122.
    Point2 screen = w->LocalToScreen(Point2{1, 2});
    EXPECT_FLOAT_EQ(111, screen.x);
    EXPECT_FLOAT_EQ(122, screen.y);
    // A left press on the right edge misses; on the left edge it hits.
    EXPECT_FALSE(w->OnLButton(1, Point2{50, 10}));
    EXPECT_TRUE(w->OnLButton(0, Point2{0, 10}));
}

TEST_F(StationTest, WithoutChildrenEveryMouseEventReachesTheMessageSlotAsItCame)
{
    Mouse(EVENT_MOUSE_MOVE, 5, 6);
    Mouse(EVENT_MOUSE_BUTTON0, 7, 8, 1);
    ASSERT_EQ(2u, app->messages.size());
    // The message keeps the raw back-buffer pixel. Scaled to virtual units, (7, 8) would have
    // become (8.96, 10.24).
    EXPECT_EQ(PackPair(7, 8), app->messages[1].p1);
    EXPECT_EQ(app, app->GetHover());  // the first hover: no enter call
    EXPECT_FALSE(app->IsHovered());
}

TEST_F(StationTest, MouseTargetsTheTopmostWindowInItsOwnScaledCoordinates)
{
    ProbeWnd* under = Probe(MakeWnd(app, "under", Rect(500, 380, 600, 500)));
    ProbeWnd* top = Probe(MakeWnd(app, "top", Rect(512, 384, 612, 484)));
    // The front of the child list is the topmost window. Top was added after under, so without
    // this call under would be tested first and take the overlapping area.
    app->SetActive(top);  // front of the list
    EXPECT_EQ((std::vector<std::string>{"top", "under"}), Names(app));
    // Pixel (400, 300) is exactly the upper left corner of top, so the point it receives is local
    // (0, 0), and its left and top edges count as inside.
    Mouse(EVENT_MOUSE_MOVE, 400, 300);
    EXPECT_EQ(1, top->Count("move"));
    EXPECT_FLOAT_EQ(0, top->lastPoint.x);
    EXPECT_FLOAT_EQ(0, top->lastPoint.y);
    EXPECT_EQ(1, top->Count("enter"));
    Mouse(EVENT_MOUSE_MOVE, 399, 299);  // virtual (510.72, 383.04): under only
    EXPECT_EQ(1, under->Count("move"));
    // Moving the hover to under tells top that the mouse has left, without a further move call to
    // top.
    EXPECT_EQ(1, top->Count("leave"));
    EXPECT_TRUE(app->messages.empty());
    // Pixel (0, 0) lies in neither window, so the button event falls through to the station's own
    // message slot.
    Mouse(EVENT_MOUSE_BUTTON1, 0, 0, 1);
    EXPECT_EQ(1u, app->messages.size());
}

TEST_F(StationTest, CaptureReceivesPointsOutsideItsRectangle)
{
    ProbeWnd* w = Probe(MakeWnd(app, "w", Rect(512, 384, 612, 484)));
    // The return value is null here because no window held the capture before.
    EXPECT_EQ(nullptr, app->SetCapture(w));
    // The press is far outside w and would miss it in a hit test. The capture sends it there all
    // the same, with a local point of 0 - 512 across and 0 - 384 down.
    Mouse(EVENT_MOUSE_BUTTON1, 0, 0, 1);
    EXPECT_EQ(1, w->Count("rbutton"));
    EXPECT_FLOAT_EQ(-512, w->lastPoint.x);
    EXPECT_FLOAT_EQ(-384, w->lastPoint.y);
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(StationTest, HitTransparentStationTakesNothing)
{
    // With this bit added the station is no target either, so a move with no window under it is
    // neither consumed nor passed to the message slot.
    app->SetStyle(app->GetStyle() | WND_HIT_TRANSPARENT);
    Event e = {0, EVENT_MOUSE_MOVE, PackPair(1, 1), 0, 0, 0};
    EXPECT_EQ(0, app->HandleEvent(&e));
    EXPECT_TRUE(app->messages.empty());
}

TEST_F(StationTest, UserEventsReachTheMessageSlotAndAreNotConsumed)
{
    Event e = {0, EVENT_USER + 3, 11, 0, 0, 0};
    // A result of 0 means not consumed, even though the message slot has seen the event. The slot
    // and the return value are therefore checked separately.
    EXPECT_EQ(0, app->HandleEvent(&e));
    ASSERT_EQ(1u, app->messages.size());
    EXPECT_EQ(EVENT_USER + 3, app->messages[0].type);
    Event focus = {0, EVENT_FOCUS_GAINED, 0, 0, 0, 0};
    // Gaining the focus counts as consumed, while the notice that a modal window has ended does
    // not.
    EXPECT_EQ(1, app->HandleEvent(&focus));
    Event ended = {0, EVENT_MODAL_ENDED, 0, 0, 0, 0};
    EXPECT_EQ(0, app->HandleEvent(&ended));
}

TEST_F(StationTest, KeysWalkUpFromTheFocusAndReachTheStationOnlyWithTheFocus)
{
    Key('a');
    ASSERT_EQ(1u, app->messages.size());  // the station has the focus
    ProbeWnd* parent = Probe(MakeWnd(app, "parent", Rect(0, 0, 100, 100)));
    ProbeWnd* child = Probe(MakeWnd(parent, "child", Rect(0, 0, 10, 10), WND_TAKES_FOCUS | WND_VISIBLE));
    // Only the child has WND_TAKES_FOCUS, so the focus goes to it and the key walk below starts
    // there.
    EXPECT_TRUE(app->SetActive(child));
    EXPECT_EQ(child, app->GetFocus());
    EXPECT_TRUE(child->HasFocus());
    // The child leaves the key untaken, so its parent is asked next. The station is not asked
    // last: its message count stays at the 1 from the first key.
    Key('b');
    EXPECT_EQ(1, child->Count("key"));
    EXPECT_EQ(1, parent->Count("key"));
    EXPECT_EQ(1u, app->messages.size());  // nobody took it, and it stays out
    // Once the child takes the key the walk stops there, so the child's count rises to 2 while the
    // parent's stays at 1.
    child->keyResult = true;
    Key('c');
    EXPECT_EQ(2, child->Count("key"));
    EXPECT_EQ(1, parent->Count("key"));
}

TEST_F(StationTest, SetActiveMovesFocusAndBringsToFront)
{
    ProbeWnd* a = Probe(MakeWnd(app, "a", Rect(0, 0, 10, 10), WND_TAKES_FOCUS | WND_VISIBLE));
    ProbeWnd* b = Probe(MakeWnd(app, "b", Rect(0, 0, 10, 10)));
    ProbeWnd* bb = Probe(MakeWnd(b, "bb", Rect(0, 0, 1, 1)));
    MakeWnd(b, "bc", Rect(0, 0, 1, 1));
    ProbeWnd* bd = Probe(MakeWnd(b, "bd", Rect(0, 0, 1, 1)));
    EXPECT_TRUE(app->SetActive(a));
    // The window is told of its activation before it is told of the focus; losing them follows the
    // same order, deactivate and then focus-lost.
    EXPECT_EQ((std::vector<std::string>{"activate", "focus-gained"}), a->calls);
    a->calls.clear();
    // Activating the window that is already active reports false and makes no calls on it.
    EXPECT_FALSE(app->SetActive(a));
    EXPECT_TRUE(a->calls.empty());
    EXPECT_TRUE(app->SetActive(bd));
    EXPECT_EQ((std::vector<std::string>{"deactivate", "focus-lost"}), a->calls);
    // The new active window does not take the focus, so the focus goes to the station and not back
    // to a.
    EXPECT_EQ(app, app->GetFocus());
    // Each window on the way from bd up to the station moves to the front of its own sibling list.
    // The others keep their order, so b's children go from bb, bc, bd to bd, bb, bc.
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), Names(app));
    EXPECT_EQ((std::vector<std::string>{"bd", "bb", "bc"}), Names(b));
    // Null stands for the station itself.
    EXPECT_TRUE(app->SetActive(nullptr));
    EXPECT_EQ(app, app->GetActive());
    (void)bb;
}

TEST_F(StationTest, RemovingAWindowDropsEveryReferenceIntoItsSubtree)
{
    ProbeWnd* p = Probe(MakeWnd(app, "p", Rect(0, 0, 100, 100)));
    ProbeWnd* w = Probe(MakeWnd(p, "w", Rect(0, 0, 100, 100)));
    ProbeWnd* inner = Probe(MakeWnd(w, "inner", Rect(0, 0, 100, 100), WND_TAKES_FOCUS | WND_VISIBLE));
    app->SetActive(inner);
    Mouse(EVENT_MOUSE_MOVE, 1, 1);
    // Active, focus, hover and capture all name inner now, two levels below p, while the window
    // removed is the one in between.
    app->SetCapture(inner);
    ASSERT_EQ(inner, app->GetHover());
    EXPECT_TRUE(p->RemoveChild(w));
    // Activation and hover move to the parent the subtree was taken from. The focus goes on to the
    // station, since p was made without WND_TAKES_FOCUS.
    EXPECT_EQ(p, app->GetActive());
    EXPECT_EQ(app, app->GetFocus());
    EXPECT_FALSE(inner->HasFocus());
    EXPECT_TRUE(app->HasFocus());
    EXPECT_EQ(nullptr, app->GetCapture());
    EXPECT_EQ(p, app->GetHover());
    EXPECT_FALSE(p->RemoveChild(w));  // no longer a child: nothing happens
    // A removed window belongs to the caller again, so the test deletes it, and inner goes with
    // it.
    delete w;
    Mouse(EVENT_MOUSE_MOVE, 2, 2);
    // The first move went to inner alone, so this is the only one p has received.
    EXPECT_EQ(1, p->Count("move"));
}

TEST_F(StationTest, DraggingMovesClampsAndEndsOnRelease)
{
    Wnd* w = MakeWnd(app, "w", Rect(100, 100, 300, 200), WND_DRAGGABLE | WND_DRAG_CLAMPED);
    // The press lands at virtual 108.8 on both axes, 8.8 inside the window's corner. That grip
    // offset is kept for the whole drag.
    Mouse(EVENT_MOUSE_BUTTON0, PxX(110), PxY(110), 1);
    EXPECT_TRUE(w->IsDragging());
    EXPECT_EQ(w, app->GetCapture());
    Mouse(EVENT_MOUSE_MOVE, PxX(1020), PxY(760));
    // The pointer is at about 1018.9, so the window would go to about 1010 and hang over the edge.
    // Clamping stops it at 1024 - 200 = 824, and likewise at 768 - 100 = 668 down.
    EXPECT_FLOAT_EQ(1024 - 200, w->GetRect().x);
    EXPECT_FLOAT_EQ(768 - 100, w->GetRect().y);
    Mouse(EVENT_MOUSE_MOVE, 0, 0);
    // Here the pointer minus the grip is -8.8, which is clamped to 0.
    EXPECT_FLOAT_EQ(0, w->GetRect().x);
    EXPECT_FLOAT_EQ(0, w->GetRect().y);
    // Released far outside the window: the drag ends and the capture goes.
    Mouse(EVENT_MOUSE_BUTTON0, PxX(1020), PxY(20), 0);
    EXPECT_FALSE(w->IsDragging());
    EXPECT_EQ(nullptr, app->GetCapture());
    // The release point still moves the window before the drag ends: x goes from 0 back to the
    // clamped 824.
    EXPECT_FLOAT_EQ(1024 - 200, w->GetRect().x);
}

TEST_F(StationTest, LosingTheCaptureRestoresThePositionAtThePress)
{
    Wnd* w = MakeWnd(app, "w", Rect(100, 100, 300, 200), WND_DRAGGABLE);
    Mouse(EVENT_MOUSE_BUTTON0, PxX(150), PxY(150), 1);
    Mouse(EVENT_MOUSE_MOVE, PxX(250), PxY(250));
    // The press reads as 149.76 and the move as 249.6, a shift of 99.84, so x is 199.84. The
    // tolerance covers this loss from whole pixels.
    EXPECT_NEAR(200, w->GetRect().x, 1.5);
    Wnd* other = MakeWnd(app, "other", Rect(0, 0, 10, 10));
    app->SetCapture(other);
    // Called directly, because the station would now route the mouse to other. By the end of this
    // call w has given up the drag and is back at the position it had at the press.
    EXPECT_TRUE(w->OnMouseMove(Point2{5, 5}, Point2{0, 0}));
    EXPECT_FALSE(w->IsDragging());
    EXPECT_FLOAT_EQ(100, w->GetRect().x);
    EXPECT_FLOAT_EQ(100, w->GetRect().y);
    // Giving up the drag must not release a capture that now belongs to another window.
    EXPECT_EQ(other, app->GetCapture());
}

TEST_F(StationTest, TabWalksTheOrdersPresentAndWraps)
{
    Wnd* dialog = MakeWnd(app, "dialog", Rect(0, 0, 500, 500), WND_DIALOG | WND_VISIBLE);
    // Indexed by tab order, so entry 0 stays null and is not expected by any step.
    Wnd* stop[4] = {};
    for (int order = 1; order <= 3; ++order) {
        std::string name = "t" + std::to_string(order);
        stop[order] = MakeWnd(dialog, name.c_str(), Rect(0, 0, 10, 10), WND_TAB_STOP | WND_TAKES_FOCUS | WND_VISIBLE);
        stop[order]->SetTabOrder(order);
    }
    // Shares order 2 with a real stop but lacks WND_TAB_STOP, so Tab has to pass it over.
    MakeWnd(dialog, "plain", Rect(0, 0, 10, 10))->SetTabOrder(2);
    app->SetActive(dialog);  // activation selects the lowest order
    EXPECT_EQ(stop[1], app->GetActive());
    EXPECT_EQ(stop[1], app->GetFocus());
    // Each step starts where the last one ended. Plain Tab goes 1, 2, 3 and wraps to 1. With
    // 0x1000 or 0x2000 it goes backwards, from 1 round to 3 and then to 2; with 0x0400 it moves
    // nothing and stays at 2.
    struct Step
    {
        int keyChar;
        int expected;
    } steps[] = {{KEYCHAR_TAB, 2},          {KEYCHAR_TAB, 3},          {KEYCHAR_TAB, 1},
                 {KEYCHAR_TAB | 0x1000, 3}, {KEYCHAR_TAB | 0x2000, 2}, {KEYCHAR_TAB | 0x0400, 2}};
    for (const Step& s : steps) {
        Key(s.keyChar);
        EXPECT_EQ(stop[s.expected], app->GetActive()) << std::hex << s.keyChar;
    }
    Key(KEYCHAR_TAB, false);  // releases move nothing
    EXPECT_EQ(stop[2], app->GetActive());
}

TEST_F(StationTest, EscapeEndsAModalWindowOnlyWithoutModifiers)
{
    ModalWnd* m = static_cast<ModalWnd*>(MakeWnd(nullptr, "m", Rect(0, 0, 50, 50), WND_TAKES_FOCUS, new ModalWnd));
    // The window has no parent yet. Beginning the modal state hangs it under the station and makes
    // it active, and it gets the focus because its style takes it.
    ASSERT_TRUE(app->BeginModal(m));
    EXPECT_EQ(app, m->GetParent());
    EXPECT_EQ(m, app->GetActive());
    EXPECT_EQ(m, app->GetFocus());
    EXPECT_TRUE(app->IsModal(m));
    // Any one of these bits set beside Escape keeps the window modal.
    for (int mods : {0x1000, 0x2000, 0x0400, 0x0100}) {
        Key(KEYCHAR_ESCAPE | mods);
        EXPECT_TRUE(app->IsModal(m)) << std::hex << mods;
    }
    // Asks for the window to be taken out of its parent when it ends. That leaves it to the test,
    // which deletes it at the end.
    m->SetEndUnlink(true);
    // The events are taken from the queue one at a time to show the order: the key only queues
    // EVENT_MODAL_END, handling that ends the window, and then EVENT_MODAL_ENDED follows with the
    // window in p1.
    app->PostEvent(EVENT_KEY_DOWN, PackKey(KEYCHAR_ESCAPE, 1));
    Event e;
    ASSERT_TRUE(app->TakeEvent(&e));
    app->OnEvent(&e);
    ASSERT_TRUE(app->TakeEvent(&e));
    EXPECT_EQ(EVENT_MODAL_END, e.type);
    app->OnEvent(&e);
    EXPECT_FALSE(app->IsModal(m));
    EXPECT_EQ(nullptr, m->GetParent());
    EXPECT_EQ(app, app->GetActive());
    ASSERT_TRUE(app->TakeEvent(&e));
    EXPECT_EQ(EVENT_MODAL_ENDED, e.type);
    EXPECT_EQ((intptr_t)m, e.p1);
    delete m;
}

TEST_F(StationTest, ModalStackEndsTheNamedWindowAndLimitsRouting)
{
    ModalWnd* a = static_cast<ModalWnd*>(MakeWnd(app, "a", Rect(0, 0, 1024, 768), WND_VISIBLE, new ModalWnd));
    ModalWnd* b = static_cast<ModalWnd*>(MakeWnd(app, "b", Rect(0, 0, 100, 100), WND_VISIBLE, new ModalWnd));
    ProbeWnd* outside = Probe(MakeWnd(app, "outside", Rect(200, 200, 300, 300)));
    app->BeginModal(a);
    app->BeginModal(b);
    // A window that is already on the modal stack is refused, so it cannot be on it twice.
    EXPECT_FALSE(app->BeginModal(b));
    app->SetActive(outside);
    // The point is inside outside and not inside b, which spans only 0 to 100. While b is the top
    // modal window it is the target anyway, and the hover follows it.
    Mouse(EVENT_MOUSE_MOVE, PxX(250), PxY(250));
    EXPECT_EQ(0, outside->Count("move"));  // the top modal window takes it
    EXPECT_EQ(b, app->GetHover());

    app->EndModal(a, 5);  // the lower one: b stays on top
    EXPECT_EQ(5, app->GetModalResult());
    EXPECT_EQ(1, app->ModalCount());
    EXPECT_EQ(b, app->ModalTop());
    EXPECT_EQ(b, app->GetActive());
    // A window that is not on the stack changes nothing, so the result stays at the 5 from the
    // previous call.
    app->EndModal(a, 6);  // absent: nothing
    EXPECT_EQ(1, app->ModalCount());
    EXPECT_EQ(5, app->GetModalResult());
    // Empties the queue of what the calls above left in it, before the Escape part begins.
    app->Deliver();

    Key(KEYCHAR_ESCAPE);
    // Two end events can name the same window. The first one ends b, and the second finds it gone
    // from the stack and has no effect.
    app->PostEvent(EVENT_MODAL_END, (intptr_t)b, 0);  // a second Escape's event
    app->Deliver();
    EXPECT_EQ(0, app->ModalCount());
    EXPECT_EQ(app, app->GetActive());
}

TEST_F(StationTest, QueuedEventsNamingADestroyedWindowAreCancelled)
{
    ModalWnd* m = static_cast<ModalWnd*>(MakeWnd(app, "m", Rect(0, 0, 100, 100), WND_VISIBLE, new ModalWnd));
    ProbeWnd* parent = Probe(MakeWnd(app, "parent", Rect(0, 0, 100, 100)));
    Wnd* child = MakeWnd(parent, "child", Rect(0, 0, 10, 10));
    app->BeginModal(m);
    app->PostEvent(EVENT_MODAL_END, (intptr_t)m, 0);
    // Queues a notice addressed to the parent, so deleting the parent later must cancel it. The
    // talker's notice goes to keeper, which survives, and has to come through.
    child->NotifyParent(42);
    ProbeWnd* keeper = Probe(MakeWnd(app, "keeper", Rect(0, 0, 1, 1)));
    Wnd* talker = MakeWnd(keeper, "talker", Rect(0, 0, 1, 1));
    talker->NotifyParent(7);
    EXPECT_EQ(3, app->PendingEvents());
    // The modal stack and a queued event both name m at this point, so its destruction has to
    // clear both.
    delete m;       // ends itself first, then leaves
    delete parent;  // takes child along
    EXPECT_EQ(0, app->ModalCount());
    int live = 0;
    Event e;
    while (app->TakeEvent(&e)) {
        // For a notify event p2 holds the receiving parent, so this picks out the one event whose
        // windows both still exist.
        if (e.type == EVENT_NOTIFY && e.p2 == (intptr_t)keeper) {
            app->OnEvent(&e);
            ++live;
        } else {
            // A cancelled event keeps its place in the queue with its type set to 0. It is taken
            // like any other but names no window.
            EXPECT_EQ(0, e.type) << "a queued event still names a destroyed window";
        }
    }
    EXPECT_EQ(1, live);
    EXPECT_EQ(1, keeper->notifies);
    EXPECT_EQ(7, keeper->lastParameter);
}

TEST(StationLifetimeTest, TheStationDestroysItsChildrenWhileItIsStillTheStation)
{
    std::vector<std::string> log;
    {
        // The station lives in an inner block, so it is destroyed before the log is checked. The
        // log is declared outside the block and outlives the recorders that write to it.
        class Bare : public WndStation
        {
        public:
            int OnMessage(const Event*) override { return 1; }
        } station;
        // Allocated with new because the station deletes its children, and a in turn deletes b.
        Recorder* a = new Recorder(&log);
        a->SetName("a");
        station.AddChild(a);
        Recorder* b = new Recorder(&log);
        b->SetName("b");
        a->AddChild(b);
        station.SetActive(b);
        station.PostNotify(b, a, 1);  // no ring: nothing happens
    }
    // The entry for a comes first because its own destructor body runs before its children are
    // deleted. Both entries say live, so the station pointer is cleared only after the children
    // are gone.
    EXPECT_EQ((std::vector<std::string>{"a live", "b live"}), log);
    EXPECT_EQ(nullptr, wndStationPtr);
    // Without a station removal still works.
    Wnd p, c;
    p.AddChild(&c);
    // The station pointer is null here, so removal has to skip the clean-up of active, focus and
    // capture.
    EXPECT_TRUE(p.RemoveChild(&c));
}
