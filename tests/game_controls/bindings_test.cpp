// Bindings and action states: the default tables, dispatch of key, mouse
// and wheel events, modifier folding, the warning, focus loss and the cost
// of a lookup with many held keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "console.h"
#include "coreservices.h"
#include "gamelog.h"
#include "inputactions.h"
#include "xml.h"
#include "xmlini.h"

namespace {

// Filled by CollectLine through the game log hook. SetUp empties it before the hook is installed,
// so lines from an earlier test cannot leak into the next one's expectations.
std::vector<std::string> gLines;
void CollectLine(const char* line) { gLines.push_back(line); }

// One handler call as the target saw it. Equality compares the handler and all four arguments, so
// a whole vector of calls can be checked for content, order and count in a single EXPECT_EQ.
struct Call
{
    ActionHandler handler;
    int action;
    int state;
    intptr_t p1, p2;
    bool operator==(const Call& o) const
    {
        return handler == o.handler && action == o.action && state == o.state && p1 == o.p1 && p2 == o.p2;
    }
};

// Stands in for the game behind InputActions. The three overrides differ just in the handler they
// record, so a test sees which handler an action was routed to. Tests write mode directly between
// events to switch the binding table in use.
struct RecordingTarget : ActionTarget
{
    int CurrentMode() const override { return mode; }
    int OnModeAction(int a, int s, intptr_t p1, intptr_t p2) override
    {
        return Record(HANDLER_MODE_ACTION, a, s, p1, p2);
    }
    int OnMenuAction(int a, int s, intptr_t p1, intptr_t p2) override
    {
        return Record(HANDLER_MENU_ACTION, a, s, p1, p2);
    }
    int OnMouseLook(int a, int s, intptr_t p1, intptr_t p2) override
    {
        return Record(HANDLER_MOUSE_LOOK, a, s, p1, p2);
    }
    int Record(ActionHandler h, int a, int s, intptr_t p1, intptr_t p2)
    {
        calls.push_back(Call{h, a, s, p1, p2});
        return 0;
    }
    int mode = MODE_PLAY;
    std::vector<Call> calls;
};

// Builds a key event with the scan code from bit 24 of p1 upward: scan 200 (0xC8) gives
// 0xC8000041. The low byte is the same for all keys, so the tests tell keys apart by scan code
// alone. The cast to uintptr_t comes before the shift because 200 << 24 does not fit a signed
// 32-bit int.
Event KeyEvent(int type, int scan)
{
    Event e = {};
    e.type = type;
    e.p1 = (intptr_t)((uintptr_t)scan << 24 | 0x41);
    return e;
}

class BindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DefaultCoreServices()->CreateXmlDocument = NewXmlDocument;
        DefaultCoreServices()->CreateXmlIni = NewXmlIni;
        gLines.clear();
        // Installed before RegisterKeyVars, so a warning logged while the default tables are built
        // would land in gLines; DefaultTables relies on that when it expects no lines.
        SetGameLogHook(&CollectLine);
        console.Init(640, 480);
        // Also fills the default binding tables. An InputActions that skips this call starts with
        // no groups, as PairsAndRebinding shows by counting just the ones it adds.
        actions.RegisterKeyVars(console);
    }
    void TearDown() override { SetGameLogHook(nullptr); }

    // Down and Up go through DispatchInput rather than setting states, so modifier folding, the
    // held set and the table of the current mode all take part.
    void Down(int scan) { actions.DispatchInput(KeyEvent(EVENT_KEY_DOWN, scan)); }
    void Up(int scan) { actions.DispatchInput(KeyEvent(EVENT_KEY_UP, scan)); }
    int State(int action) { return actions.GetActionState(action); }

    // Declaration order matters: actions holds on to target and has its key variables listed in
    // console, so both must be constructed before it and destroyed after it.
    Console console;
    RecordingTarget target;
    InputActions actions{target};
};

TEST_F(BindingsTest, DefaultTables)
{
    EXPECT_TRUE(gLines.empty());
    EXPECT_EQ(HANDLER_MODE_ACTION, actions.Handler(ACTION_MENU));
    for (int a = ACTION_UP; a <= ACTION_ENTER; ++a)
        EXPECT_EQ(HANDLER_MENU_ACTION, actions.Handler(a)) << a;
    EXPECT_EQ(HANDLER_MOUSE_LOOK, actions.Handler(ACTION_MOUSE_MOVE));
    // Actions without a handler still have a state; they just cause no call on the target.
    for (int a : {0, 1, 2, 3, 4, 13, 14, 15})
        EXPECT_EQ(HANDLER_NONE, actions.Handler(a)) << a;

    // Groups are compared by position, so the order of the default binds is part of the
    // expectation. In play the group for impulse 1 comes first, which lets a key variable set to 1
    // take that impulse over later.
    struct Expect
    {
        int mode;
        std::vector<std::pair<int, int>> groups;  // action, its single impulse
    } expected[] = {
        {MODE_FREE_CAMERA, {{12, 0x103}, {6, 200}, {7, 208}, {8, 203}, {9, 205}, {10, 57}, {11, 28}, {5, 1}}},
        {MODE_PLAY, {{5, 1}, {6, 200}, {7, 208}, {8, 203}, {9, 205}, {10, 57}}},
        {MODE_LEVEL_SCREEN, {{6, 200}, {7, 208}, {8, 203}, {9, 205}, {10, 57}, {11, 28}}},
        {MODE_MAIN_MENU, {{6, 200}, {7, 208}, {8, 203}, {9, 205}, {10, 57}, {11, 28}}},
    };
    for (const Expect& e : expected) {
        ComboMap& map = actions.Map(e.mode);
        ASSERT_EQ((int)e.groups.size(), map.GroupCount()) << e.mode;
        for (int g = 0; g < map.GroupCount(); ++g) {
            EXPECT_EQ(e.groups[g].first, map.GroupAction(g));
            ASSERT_EQ(1u, map.GroupSets(g).size());
            EXPECT_EQ(ImpulseSet{e.groups[g].second}, map.GroupSets(g)[0]);
        }
        EXPECT_EQ(1, map.LargestSize());
    }
    // The key variables run up, down, left, right, fire. The console must list the very objects
    // InputActions holds, hence the comparison of addresses.
    EXPECT_EQ(std::string("keyUp"), actions.KeyVar(0).Name());
    EXPECT_EQ(console.FindVariable("keySh"), &actions.KeyVar(4));
}

// Two bound keys held together with no binding for the pair: each falls back to its own single-key
// action, and releasing one leaves the other's state alone.
TEST_F(BindingsTest, HeldUpAndFireInPlay)
{
    Down(200);
    Down(57);
    EXPECT_EQ(1, State(ACTION_UP));
    EXPECT_EQ(1, State(ACTION_FIRE));
    Up(57);
    EXPECT_EQ(1, State(ACTION_UP));
    EXPECT_EQ(0, State(ACTION_FIRE));
    Up(200);
    EXPECT_EQ(0, State(ACTION_UP));
    // Handlers belong to the action: the menu handler sees the play keys too.
    std::vector<Call> want = {{HANDLER_MENU_ACTION, ACTION_UP, 1, 0, 0},
                              {HANDLER_MENU_ACTION, ACTION_FIRE, 1, 0, 0},
                              {HANDLER_MENU_ACTION, ACTION_FIRE, 0, 0, 0},
                              {HANDLER_MENU_ACTION, ACTION_UP, 0, 0, 0}};
    EXPECT_EQ(want, target.calls);
    EXPECT_TRUE(actions.Held().empty());
}

// Key repeat sends further downs for a key already held, and a second up finds it no longer held.
// Neither changes the action's state, so one press and one release reach the handler.
TEST_F(BindingsTest, RepeatedKeyDownCallsNothing)
{
    target.mode = MODE_MAIN_MENU;
    Down(208);
    Down(208);
    Down(208);
    Up(208);
    Up(208);
    std::vector<Call> want = {{HANDLER_MENU_ACTION, ACTION_DOWN, 1, 0, 0}, {HANDLER_MENU_ACTION, ACTION_DOWN, 0, 0, 0}};
    EXPECT_EQ(want, target.calls);
}

// Each case sets all five variables, so nothing carries over from the case before. When two
// bindings want the same impulse the later one takes it: with up and down both "200", key 200
// gives down and nothing gives up. A variable naming a raw modifier scan never matches, since
// folding replaces the scan before the lookup.
TEST_F(BindingsTest, PlayKeyVariables)
{
    struct Case
    {
        const char* values[5];
        int scan;
        int action;      // what the scan code turns on in play
        int withoutKey;  // an action no key reaches, or 0
    } cases[] = {
        {{"200", "208", "203", "205", "57"}, 200, ACTION_UP, 0},
        {{"30", "208", "203", "205", "57"}, 30, ACTION_UP, 0},
        {{"200", "200", "203", "205", "57"}, 200, ACTION_DOWN, ACTION_UP},
        {{"200", "208", "203", "205", "1"}, 1, ACTION_FIRE, ACTION_MENU},
        {{"200", "208", "42", "205", "57"}, 42, 0, ACTION_LEFT},  // left Shift folds to 0x107
        {{"200", "208", "203", "157", "57"}, 157, 0, ACTION_RIGHT},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 5; ++i)
            actions.KeyVar(i).Set(c.values[i]);
        // The tables are built from the variables' values at this moment; setting a variable alone
        // would leave the old key bound.
        actions.SetDefaultBindings();
        target.calls.clear();
        Down(c.scan);
        // Action 0 means none, so its state is expected to stay 0 even in the cases whose action
        // is 0. For scan 42 that makes the expectation 0 for the whole range.
        for (int a = 0; a < ACTION_COUNT; ++a)
            EXPECT_EQ(a != 0 && a == c.action ? 1 : 0, State(a)) << c.scan << " action " << a;
        Up(c.scan);
        // One call for the press and one for the release, or none when the scan code reaches no
        // action.
        EXPECT_EQ(c.action ? 2u : 0u, target.calls.size()) << c.scan;
        if (c.withoutKey) {
            // Presses every scan code alone and releases it again, to show that the action lost
            // its only key rather than moved to another.
            for (int scan = 0; scan < 256; ++scan) {
                Down(scan);
                EXPECT_EQ(0, State(c.withoutKey)) << scan;
                Up(scan);
            }
        }
    }
}

// The fold's own view of a sequence of key events: the impulse that passes
// through or -1 when swallowed.
TEST_F(BindingsTest, FoldingModifiers)
{
    // The steps share one InputActions and build on each other, so their order matters. For a left
    // and right pair the first press and the last release pass through; what lies between is
    // swallowed. Shift: 54 down passes, 42 down and 54 up are swallowed, 42 up passes, and another
    // 42 up is swallowed because neither is held.
    struct Step
    {
        int scan;
        bool pressed;
        int impulse;
        bool folded;
    } steps[] = {
        {54, true, IMPULSE_SHIFT, true},
        {42, true, -1, false},
        {54, false, -1, false},
        {42, false, IMPULSE_SHIFT, false},
        {42, false, -1, false},
        {56, true, IMPULSE_ALT, true},
        {184, true, -1, false},
        {56, false, -1, false},
        {184, false, IMPULSE_ALT, false},
        {157, true, IMPULSE_CTRL, true},
        {29, true, -1, false},
        {157, false, -1, false},
        {29, false, IMPULSE_CTRL, false},
        {30, true, 30, true},
        {30, false, 30, false},
        {0x100, true, 0x100, true},
    };
    for (const Step& s : steps) {
        // FoldModifiers rewrites both arguments in place, so it gets copies. They are checked just
        // for events that pass through; the folded column means nothing in the rows with -1.
        int impulse = s.scan;
        bool pressed = s.pressed;
        bool swallowed = actions.FoldModifiers(impulse, pressed);
        EXPECT_EQ(s.impulse < 0, swallowed) << s.scan;
        if (!swallowed) {
            EXPECT_EQ(s.impulse, impulse) << s.scan;
            EXPECT_EQ(s.folded, pressed) << s.scan;
        }
    }
}

// The same folding seen through a binding: the action stays on while either Shift is down, even
// though the key that started it is released first.
TEST_F(BindingsTest, FoldedShiftReachesABinding)
{
    actions.Bind(MODE_PLAY, {IMPULSE_SHIFT}, ACTION_ZOOM_IN, HANDLER_NONE);
    Down(42);
    EXPECT_EQ(1, State(ACTION_ZOOM_IN));
    Down(54);
    Up(42);
    EXPECT_EQ(1, State(ACTION_ZOOM_IN));
    Up(54);
    EXPECT_EQ(0, State(ACTION_ZOOM_IN));
}

// A move or a wheel turn has no release of its own, so a bound one is sent as a press followed at
// once by a release. That leaves nothing held and lets the next event count as a change again.
TEST_F(BindingsTest, MouseMovementAndWheel)
{
    Event move = {};
    move.type = EVENT_MOUSE_MOVE;
    move.p1 = 0x00640032;
    move.p2 = -7;
    actions.DispatchInput(move);
    EXPECT_TRUE(target.calls.empty());  // not bound in play

    target.mode = MODE_FREE_CAMERA;
    actions.DispatchInput(move);
    actions.DispatchInput(move);
    std::vector<Call> want = {
        {HANDLER_MOUSE_LOOK, ACTION_MOUSE_MOVE, 1, 0x00640032, -7},
        {HANDLER_MOUSE_LOOK, ACTION_MOUSE_MOVE, 0, 0x00640032, -7},
        {HANDLER_MOUSE_LOOK, ACTION_MOUSE_MOVE, 1, 0x00640032, -7},
        {HANDLER_MOUSE_LOOK, ACTION_MOUSE_MOVE, 0, 0x00640032, -7},
    };
    EXPECT_EQ(want, target.calls);
    EXPECT_TRUE(actions.Held().empty());

    target.calls.clear();
    actions.Bind(MODE_FREE_CAMERA, {IMPULSE_MOUSE_WHEEL}, ACTION_ZOOM_OUT, HANDLER_MOUSE_LOOK);
    Event wheel = {};
    wheel.type = EVENT_MOUSE_WHEEL;
    wheel.p1 = 5;
    // Only the low 16 bits reach the handler, and without sign extension: 0x1234FF88 arrives as
    // 0xFF88, which is 65416. The p2 of a mouse move, in contrast, arrives whole as -7.
    wheel.p2 = (intptr_t)0x1234FF88;
    actions.DispatchInput(wheel);
    want = {{HANDLER_MOUSE_LOOK, ACTION_ZOOM_OUT, 1, 5, 0xFF88}, {HANDLER_MOUSE_LOOK, ACTION_ZOOM_OUT, 0, 5, 0xFF88}};
    EXPECT_EQ(want, target.calls);
}

TEST_F(BindingsTest, MouseButtonPressAndRelease)
{
    target.mode = MODE_MAIN_MENU;
    actions.Bind(MODE_MAIN_MENU, {IMPULSE_MOUSE_BUTTON1}, ACTION_ENTER, HANDLER_MENU_ACTION);
    Event button = {};
    button.type = EVENT_MOUSE_BUTTON1;
    button.p1 = 99;
    // The low half tells press from release and the upper half is ignored: 0x10001 is a press. The
    // handler gets p1 unchanged and 0 for p2.
    button.p2 = 0x10001;
    actions.DispatchInput(button);
    button.p2 = 0x10000;  // low half 0: a release
    actions.DispatchInput(button);
    std::vector<Call> want = {{HANDLER_MENU_ACTION, ACTION_ENTER, 1, 99, 0},
                              {HANDLER_MENU_ACTION, ACTION_ENTER, 0, 99, 0}};
    EXPECT_EQ(want, target.calls);
}

// Binding another impulse with the handler the action already has is silent. The three binds after
// it each name a different handler, yet two lines are expected. The number in them is the
// action's, 6 for ACTION_UP, not one of the impulses 31 to 33.
TEST_F(BindingsTest, BindWarning)
{
    EXPECT_TRUE(gLines.empty());
    actions.Bind(MODE_PLAY, {30}, ACTION_UP, HANDLER_MENU_ACTION);
    EXPECT_TRUE(gLines.empty());
    actions.Bind(MODE_PLAY, {31}, ACTION_UP, HANDLER_MODE_ACTION);
    actions.Bind(MODE_PLAY, {32}, ACTION_UP, HANDLER_NONE);
    actions.Bind(MODE_PLAY, {33}, ACTION_UP, HANDLER_MOUSE_LOOK);
    std::vector<std::string> want = {"Bind warning: action was rebind for impulse: 6",
                                     "Bind warning: action was rebind for impulse: 6"};
    EXPECT_EQ(want, gLines);
    // The handler is stored per action and the last bind decides it, but the earlier impulses stay
    // bound: key 32 still turns the action on.
    EXPECT_EQ(HANDLER_MOUSE_LOOK, actions.Handler(ACTION_UP));
    Down(32);
    EXPECT_EQ(1, State(ACTION_UP));
}

TEST_F(BindingsTest, FocusLossReleasesHeldPlayKeys)
{
    Down(200);
    Down(30);  // unbound, still held
    // Unbound keys enter the held set too, because they may later complete a combination.
    EXPECT_EQ((ImpulseSet{30, 200}), actions.Held());
    actions.ReleaseHeld();
    EXPECT_TRUE(actions.Held().empty());
    EXPECT_EQ(0, State(ACTION_UP));
    Up(200);  // the late key-up changes nothing
    EXPECT_EQ(0, State(ACTION_UP));
    Down(200);
    EXPECT_EQ(1, State(ACTION_UP));
}

// A release is looked up in the table of the mode current at that moment. Key 17 is bound in play
// through the variable but not in the main menu, so its release empties the held set without
// touching the action. The default key 200 would not show this, as the menu binds it as well.
TEST_F(BindingsTest, KeyReleasedAfterModeChange)
{
    actions.KeyVar(0).Set("17");
    actions.SetDefaultBindings();
    Down(17);
    EXPECT_EQ(1, State(ACTION_UP));
    target.mode = MODE_MAIN_MENU;
    Up(17);
    EXPECT_EQ(1, State(ACTION_UP));  // the menu does not bind it
    EXPECT_TRUE(actions.Held().empty());
    EXPECT_EQ(1u, target.calls.size());
}

// A call is made when the state changes, with the parameters of that change; 5 and 6 are dropped
// because the state is already 1. ClearActionState resets the state without a call, so the
// following set to 0 is no change either. Actions outside the range read as 0.
TEST_F(BindingsTest, ActionStateCallsOnChangeOnly)
{
    actions.SetActionState(ACTION_MENU, 1, 3, 4);
    actions.SetActionState(ACTION_MENU, 1, 5, 6);
    actions.ClearActionState(ACTION_MENU);
    actions.SetActionState(ACTION_MENU, 0, 7, 8);
    std::vector<Call> want = {{HANDLER_MODE_ACTION, ACTION_MENU, 1, 3, 4}};
    EXPECT_EQ(want, target.calls);
    EXPECT_EQ(0, actions.GetActionState(-1));
    EXPECT_EQ(0, actions.GetActionState(16));
}

// Twelve unbound keys held, then a bound one: with the default single-key
// tables and with pairs and a triple bound as well, no miss makes a FindSet
// call and the hit makes one.
TEST_F(BindingsTest, TwelveUnboundHeldKeysCostNoLookup)
{
    for (bool combos : {false, true}) {
        // Releases what the previous pass left held, so both passes start from an empty held set.
        // On the first pass these releases find nothing held.
        for (int scan = 2; scan < 14; ++scan)
            Up(scan);
        Up(200);
        if (combos) {
            actions.Bind(MODE_PLAY, {30, 31}, ACTION_ZOOM_IN, HANDLER_NONE);
            actions.Bind(MODE_PLAY, {30, 31, 32}, ACTION_ZOOM_OUT, HANDLER_NONE);
            // Key 13 is the last of the twelve held keys, so pressing 200 completes this pair and
            // the pair wins over the single binding of 200. Pressing 13 earlier costs no call
            // because 200 is not yet down.
            actions.Bind(MODE_PLAY, {13, 200}, ACTION_ZOOM_OUT, HANDLER_NONE);
        }
        ComboMap& map = actions.Map(MODE_PLAY);
        for (int scan = 2; scan < 14; ++scan) {
            long long before = map.FindSetCalls();
            Down(scan);
            EXPECT_EQ(0, map.FindSetCalls() - before) << scan;
        }
        long long before = map.FindSetCalls();
        Down(200);
        EXPECT_EQ(combos ? 0 : 1, State(ACTION_UP));
        EXPECT_EQ(combos ? 1 : 0, State(ACTION_ZOOM_OUT));  // {13, 200} is held
        EXPECT_EQ(1, map.FindSetCalls() - before) << combos;
    }
}

// Combinations of two impulses: the pair wins over the single key, the
// single key's action is released while the pair holds and pressed again
// when the pair breaks; a set bound again moves to the new action.
TEST(ComboMapTest, PairsAndRebinding)
{
    RecordingTarget target;
    InputActions actions(target);
    actions.Bind(MODE_PLAY, {30}, ACTION_LEFT, HANDLER_NONE);
    actions.Bind(MODE_PLAY, {30, 31}, ACTION_ZOOM_IN, HANDLER_NONE);
    auto send = [&](int type, int scan) { actions.DispatchInput(KeyEvent(type, scan)); };
    send(EVENT_KEY_DOWN, 30);
    EXPECT_EQ(1, actions.GetActionState(ACTION_LEFT));
    send(EVENT_KEY_DOWN, 31);
    EXPECT_EQ(0, actions.GetActionState(ACTION_LEFT));
    EXPECT_EQ(1, actions.GetActionState(ACTION_ZOOM_IN));
    send(EVENT_KEY_UP, 31);
    EXPECT_EQ(0, actions.GetActionState(ACTION_ZOOM_IN));
    EXPECT_EQ(1, actions.GetActionState(ACTION_LEFT));

    ComboMap& map = actions.Map(MODE_PLAY);
    // The set moves from its old group to the new action's group. The old group keeps its index,
    // so later group numbers do not shift.
    map.Add({30, 31}, ACTION_RIGHT);
    ASSERT_EQ(3, map.GroupCount());
    EXPECT_TRUE(map.GroupSets(1).empty());  // the emptied group stays
    ImpulseSet matched;
    EXPECT_EQ(ACTION_RIGHT, map.Lookup({30, 31}, 31, matched));
    EXPECT_EQ((ImpulseSet{30, 31}), matched);
    EXPECT_EQ(ACTION_LEFT, map.Lookup({30, 44}, 30, matched));
    EXPECT_EQ(ImpulseSet{30}, matched);
    // An impulse of -1 asks about all held impulses instead of one. A miss returns 0 and empties
    // matched.
    EXPECT_EQ(0, map.Lookup({44, 45}, -1, matched));
    EXPECT_TRUE(matched.empty());
    map.Clear();
    EXPECT_EQ(0, map.GroupCount());
    // Clear drops the groups but leaves the largest size, so after a Clear it is an upper bound
    // and not the size of a set still bound.
    EXPECT_EQ(2, map.LargestSize());

    // Twelve other held keys: the pair is the one candidate, found or not
    // without trying any set that is not bound.
    map.Add({30, 31}, ACTION_RIGHT);
    ImpulseSet held;
    for (int scan = 2; scan < 14; ++scan)
        held.insert(scan);
    held.insert(30);
    // FindSetCalls is a running count, so the tests compare the difference around a lookup.
    long long before = map.FindSetCalls();
    EXPECT_EQ(0, map.Lookup(held, 30, matched));
    EXPECT_EQ(0, map.FindSetCalls() - before);
    held.insert(31);
    EXPECT_EQ(ACTION_RIGHT, map.Lookup(held, 30, matched));
    EXPECT_EQ((ImpulseSet{30, 31}), matched);
    EXPECT_EQ(1, map.FindSetCalls() - before);
}

// The walk as the bindings describe it, over every subset of the other
// held impulses, trying each set through the map: the reference the search
// must agree with. hit: the set of the first hit.
int WalkReference(ComboMap& map, const ImpulseSet& others, int impulse, bool root, ImpulseSet& hit)
{
    // Writes hit only when the set is bound, so failed attempts on the way leave the caller's set
    // as it was.
    auto attempt = [&](const ImpulseSet& set) {
        int group = map.FindSet(set);
        if (group >= 0)
            hit = set;
        return group;
    };
    ImpulseSet with(others);
    with.insert(impulse);
    // With one other impulse left, the pair goes before the single key. With none left, both
    // attempts try the same set.
    if (others.size() <= 1) {
        int group = attempt(with);
        return group >= 0 ? group : attempt(ImpulseSet{impulse});
    }
    // The full set is tried at the root alone: deeper down it equals a set the caller has just
    // tried as smaller, or one too large to be bound.
    if (root && (int)with.size() <= map.LargestSize()) {
        int group = attempt(with);
        if (group >= 0)
            return group;
    }
    // Leaving out one impulse gives a set as large as others, so this size check skips sets larger
    // than any bound. The order of removal decides between equal sizes: with impulse 30, others
    // {31, 32} and both pairs bound, 31 is dropped first and {30, 32} wins.
    if ((int)others.size() <= map.LargestSize()) {
        for (int s : others) {
            ImpulseSet smaller(with);
            smaller.erase(s);
            int group = attempt(smaller);
            if (group >= 0)
                return group;
        }
    }
    // Goes one size down after all sets of this size have failed. A miss visits the same subset
    // once per order of removal, so the time grows factorially with the held keys; the random test
    // holds seven at most.
    for (int s : others) {
        ImpulseSet child(others);
        child.erase(s);
        int group = WalkReference(map, child, impulse, false, hit);
        if (group >= 0)
            return group;
    }
    return -1;
}

// The reference lookup: the action and the set of the first hit.
int LookupReference(ComboMap& map, const ImpulseSet& held, int impulse, ImpulseSet& matched)
{
    matched.clear();
    std::vector<int> order;
    // A given impulse is the only one tried, so a bound set that lacks it cannot match. With -1
    // the held impulses are tried from the highest down, and the first hit ends the search.
    if (impulse >= 0)
        order.push_back(impulse);
    else
        order.assign(held.rbegin(), held.rend());
    for (int e : order) {
        ImpulseSet others(held);
        others.erase(e);
        int group = WalkReference(map, others, e, true, matched);
        if (group >= 0)
            return map.GroupAction(group);
    }
    return 0;
}

// Single keys, pairs and triples held alone, with extra keys and in any
// order of presses; a triple fires when exactly its keys are held.
TEST(ComboMapTest, LookupTable)
{
    ComboMap map;
    map.Add({30}, ACTION_LEFT);
    map.Add({32}, ACTION_RIGHT);
    map.Add({30, 31}, ACTION_ZOOM_IN);
    map.Add({30, 31, 32}, ACTION_ZOOM_OUT);
    map.Add({33, 34}, ACTION_FIRE);
    // A match must contain the impulse asked about: with {33, 34, 35} held, 35 finds nothing,
    // while 33 or -1 finds {33, 34}. Extra keys do not hinder a match, and the largest bound set
    // wins.
    struct Case
    {
        ImpulseSet held;
        int impulse;
        int action;
        ImpulseSet matched;
    } cases[] = {
        {{30}, 30, ACTION_LEFT, {30}},
        {{31}, 31, 0, {}},
        {{30, 31}, 31, ACTION_ZOOM_IN, {30, 31}},
        {{30, 31}, 30, ACTION_ZOOM_IN, {30, 31}},
        {{30, 31, 32}, 32, ACTION_ZOOM_OUT, {30, 31, 32}},
        {{30, 31, 32}, 30, ACTION_ZOOM_OUT, {30, 31, 32}},
        {{30, 31, 32}, 31, ACTION_ZOOM_OUT, {30, 31, 32}},
        {{2, 30, 31, 32, 40}, 31, ACTION_ZOOM_OUT, {30, 31, 32}},
        {{2, 3, 4, 5, 30, 31}, 30, ACTION_ZOOM_IN, {30, 31}},
        {{2, 3, 4, 5, 30}, 30, ACTION_LEFT, {30}},
        {{2, 3, 4, 5, 6}, 6, 0, {}},
        {{33, 34, 35}, 35, 0, {}},
        {{33, 34, 35}, 33, ACTION_FIRE, {33, 34}},
        {{33, 34, 35}, -1, ACTION_FIRE, {33, 34}},
        {{30, 33}, -1, ACTION_LEFT, {30}},
        {{30, 31, 2}, -1, ACTION_ZOOM_IN, {30, 31}},
    };
    for (const Case& c : cases) {
        // Starts with a value no case expects, so a lookup that leaves matched untouched on a miss
        // fails.
        ImpulseSet matched = {99};
        EXPECT_EQ(c.action, map.Lookup(c.held, c.impulse, matched)) << c.impulse;
        EXPECT_EQ(c.matched, matched) << c.impulse;
    }
}

// Random maps of one- to three-key bindings and random held sets: the
// search gives the reference walk's action and set, with at most one
// FindSet call per impulse looked at.
TEST(ComboMapTest, AgreesWithTheFullWalk)
{
    uint32_t seed = 12345;
    // A small generator with a fixed seed, so a failure repeats with the same round and trial. The
    // arithmetic is unsigned and wraps by definition. The result lies in 0 to n - 1, taken from
    // the upper bits, as the low bits of such a generator repeat quickly.
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 16) % (unsigned)n);
    };
    for (int round = 0; round < 300; ++round) {
        ComboMap map;
        int bindings = 1 + next(8);
        for (int b = 0; b < bindings; ++b) {
            ImpulseSet set;
            int size = 1 + next(3);
            // Duplicates do not grow the set, so it draws until the size is reached. This ends
            // because nine values are available and at most three are needed, or seven for the
            // held set below.
            while ((int)set.size() < size)
                set.insert(next(9));
            // Actions start at 1, because 0 is what Lookup returns for no match.
            map.Add(set, 1 + next(15));
        }
        for (int trial = 0; trial < 20; ++trial) {
            ImpulseSet held;
            int size = 1 + next(7);
            while ((int)held.size() < size)
                held.insert(next(9));
            int impulse = next(3) == 0 ? -1 : *std::next(held.begin(), next((int)held.size()));
            ImpulseSet want, got;
            int expected = LookupReference(map, held, impulse, want);
            // Read after the reference has run, since its walk calls FindSet on the same map and
            // would be counted as well.
            long long before = map.FindSetCalls();
            EXPECT_EQ(expected, map.Lookup(held, impulse, got)) << round << " " << trial;
            EXPECT_EQ(want, got) << round << " " << trial;
            EXPECT_LE(map.FindSetCalls() - before, 1) << round << " " << trial;
        }
    }
}

}  // namespace
