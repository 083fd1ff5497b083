// The event ring, the translation of input into events, the routing of
// OnEvent, one frame and the main loop.
#include "app_fixture.h"

#include <deque>

#include "console.h"
#include "enginecore.h"
#include "fake_input.h"
#include "inputmodule.h"

namespace {

Event KeyDown(int keyChar, int scan = 0) { return Event{0.0f, EVENT_KEY_DOWN, PackKey(keyChar, scan), 0, 0, 0}; }

class LoopTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(Start());
        app->SetInput(&input);
        app->events.clear();
    }
    void TearDown() override
    {
        if (app)
            app->SetInput(nullptr);
        AppTest::TearDown();
    }
    // Polls once; the events it queued, taken out of the ring.
    std::vector<Event> Poll()
    {
        app->PollInput();
        return Drain();
    }
    std::vector<Event> Drain()
    {
        std::vector<Event> out;
        Event e;
        while (app->TakeEvent(&e))
            out.push_back(e);
        return out;
    }

    FakeInput input;
};

}  // namespace

TEST_F(LoopTest, RingKeepsAtMost4999Events)
{
    Drain();
    for (int i = 0; i < 5001; ++i)
        app->PostEvent(EVENT_USER, i);
    EXPECT_EQ(4999, app->PendingEvents());
    std::vector<Event> events = Drain();
    ASSERT_EQ(4999u, events.size());
    EXPECT_EQ(0, events.front().p1);
    EXPECT_EQ(4998, events.back().p1);
    // The indices wrap: the ring works on after a full turn.
    for (int i = 0; i < 3; ++i)
        app->PostEvent(EVENT_USER + 1, i);
    events = Drain();
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(2, events[2].p1);
    Event record = {12.5f, EVENT_NOTIFY, 1, 2, 3, 4};
    app->PostEventRecord(&record);
    events = Drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(12.5f, events[0].time);
    EXPECT_EQ(4, events[0].p4);
}

TEST_F(LoopTest, KeysCarryTheirCharScanCodeAndMillisecondTime)
{
    Drain();
    input.keys = {{(KeyChar)(0x2000 | 'A'), 30, 1, 1234.0f}, {(KeyChar)'a', 30, 0, 1300.0f}};
    std::vector<Event> events = Poll();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(EVENT_KEY_DOWN, events[0].type);
    EXPECT_EQ(1234.0f, events[0].time);
    EXPECT_EQ(0x2000 | 'A', EventKeyChar(&events[0]));
    EXPECT_EQ(30, EventScanCode(&events[0]));
    EXPECT_EQ((intptr_t)(0x2000 | 'A' | 30u << 24), events[0].p1);
    EXPECT_EQ(EVENT_KEY_UP, events[1].type);
    EXPECT_EQ(1, input.updates);
}

TEST_F(LoopTest, MouseMotionIsClampedToTheViewportInclusive)
{
    Drain();
    struct Case
    {
        int dx, dy, x, y;
    } cases[] = {
        {-500, 0, 0, 100},       // far left stops at the left edge
        {0, -500, 0, 0},         // and at the top
        {2000, 2000, 640, 480},  // the far edges are inside
        {-40, -80, 600, 400},
    };
    for (const Case& c : cases) {
        input.dx = c.dx;
        input.dy = c.dy;
        std::vector<Event> events = Poll();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(EVENT_MOUSE_MOVE, events[0].type);
        EXPECT_EQ(c.x, PairLow(events[0].p1));
        EXPECT_EQ(c.y, PairHigh(events[0].p1));
        EXPECT_EQ(c.dx, PairLow(events[0].p2));
        EXPECT_EQ(c.dy, PairHigh(events[0].p2));
    }
    // No motion, no event.
    input.dx = input.dy = 0;
    EXPECT_TRUE(Poll().empty());
}

TEST_F(LoopTest, ButtonsOnlyOnChangeWithTheClampedPosition)
{
    Drain();
    input.dx = -1000;
    input.buttons = 1;
    std::vector<Event> events = Poll();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(EVENT_MOUSE_BUTTON0, events[1].type);
    EXPECT_EQ(0, PairLow(events[1].p1));
    EXPECT_EQ(100, PairHigh(events[1].p1));
    EXPECT_EQ(1, events[1].p2);
    input.dx = 0;
    EXPECT_TRUE(Poll().empty());  // still held: nothing new
    input.buttons = 4;
    events = Poll();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(EVENT_MOUSE_BUTTON0, events[0].type);
    EXPECT_EQ(0, events[0].p2);
    EXPECT_EQ(EVENT_MOUSE_BUTTON2, events[1].type);
    EXPECT_EQ(1, events[1].p2);
}

TEST_F(LoopTest, WheelIsCountedInNotchesTruncatedTowardsZero)
{
    Drain();
    struct Case
    {
        int wheel, notches;
    } cases[] = {{119, 0}, {-240, -2}, {360, 3}, {-119, 0}};
    for (const Case& c : cases) {
        input.wheel = c.wheel;
        std::vector<Event> events = Poll();
        ASSERT_EQ(1u, events.size()) << c.wheel;
        EXPECT_EQ(EVENT_MOUSE_WHEEL, events[0].type);
        EXPECT_EQ(c.notches, PairLow(events[0].p2)) << c.wheel;
        EXPECT_EQ(100, PairLow(events[0].p1));
    }
    input.wheel = 0;
    EXPECT_TRUE(Poll().empty());
}

TEST_F(LoopTest, F12AsksForAScreenshotAndGoesNoFurther)
{
    Event f12 = KeyDown(20, 88);
    EXPECT_EQ(1, app->OnEvent(&f12));
    EXPECT_TRUE(app->ScreenshotPending());
    EXPECT_TRUE(app->messages.empty());
    // A key-up of F12 is an ordinary key: it goes on to the station, which
    // holds the keyboard focus and hands it to the message slot.
    Event up = f12;
    up.type = EVENT_KEY_UP;
    EXPECT_EQ(1, app->OnEvent(&up));
    ASSERT_EQ(1u, app->messages.size());
    EXPECT_EQ(EVENT_KEY_UP, app->messages[0].type);
}

TEST_F(LoopTest, BackQuoteTogglesTheConsoleOnlyWhenAllowed)
{
    Console* console = engineCore.consolePtr;
    Event quote = KeyDown(0x60, 41);
    Event quoteUp = quote;
    quoteUp.type = EVENT_KEY_UP;
    EXPECT_EQ(1, app->OnEvent(&quote));
    EXPECT_EQ(Console::STATE_CLOSED, console->State());
    EXPECT_EQ(static_cast<EventListener*>(app), app->Focus());
    app->OnEvent(&quoteUp);

    app->AllowConsole(true);
    EXPECT_EQ(1, app->OnEvent(&quote));
    EXPECT_EQ(Console::STATE_OPEN, console->State());
    EXPECT_EQ(static_cast<EventListener*>(console), app->Focus());
    // The Application's listener heard that it lost the focus to the console.
    bool lost = false;
    for (const Event& e : app->events)
        lost |= e.type == EVENT_FOCUS_LOST && e.p1 == (intptr_t) static_cast<EventListener*>(console);
    EXPECT_TRUE(lost);

    // An open console takes every key, but F12 still asks for a screenshot.
    Event a = KeyDown('a', 30);
    EXPECT_EQ(1, app->OnEvent(&a));
    EXPECT_STREQ("a", console->InputLine());
    Event f12 = KeyDown(20, 88);
    app->OnEvent(&f12);
    EXPECT_TRUE(app->ScreenshotPending());

    app->OnEvent(&quoteUp);
    EXPECT_EQ(1, app->OnEvent(&quote));
    EXPECT_EQ(Console::STATE_CLOSED, console->State());
    EXPECT_EQ(static_cast<EventListener*>(app), app->Focus());
    app->AllowConsole(false);
}

TEST_F(LoopTest, UserEventsReachTheStationQuitAndActivationDoNot)
{
    // The station hands user events on without consuming them.
    Event user = {0.0f, EVENT_USER + 7, 5, 0, 0, 0};
    EXPECT_EQ(0, app->OnEvent(&user));
    ASSERT_EQ(1u, app->messages.size());
    EXPECT_EQ(EVENT_USER + 7, app->messages[0].type);

    Event activate = {0.0f, EVENT_ACTIVATE, 1, 0, 0, 0};
    EXPECT_EQ(1, app->OnEvent(&activate));
    EXPECT_TRUE(app->IsActive());
    EXPECT_EQ(std::vector<int>{1}, input.active);
    Event quit = {0.0f, EVENT_QUIT, 0, 0, 0, 0};
    EXPECT_EQ(0, input.quits);
    EXPECT_EQ(1, app->OnEvent(&quit));
    EXPECT_FALSE(app->IsActive());
    EXPECT_EQ(1u, app->messages.size());
    // The input module heard of the quit before the window was asked to go.
    EXPECT_EQ(1, input.quits);
    // The quit request reached the window as WM_CLOSE.
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, host, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

// A window closed by the system (its close box, Alt+F4) never passes
// EVENT_QUIT: WM_CLOSE itself tells the input module before the window goes.
TEST_F(LoopTest, ClosingTheWindowTellsTheInputModuleFirst)
{
    HWND window = CreateHostWindow(64, 64);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(0, Application::WndProc(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(1, input.quits);
    EXPECT_FALSE(IsWindow(window));
    // WM_DESTROY posted the quit message; it must not end a later test.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

TEST_F(LoopTest, FrameTakesTheScreenshotAfterEndSceneBeforePresent)
{
    Event f12 = KeyDown(20, 88);
    app->OnEvent(&f12);
    FakeDevice* fake = LastFakeD3D8()->lastDevice;
    fake->ClearCalls();
    app->calls.clear();
    soundScript.calls.clear();
    EXPECT_EQ(1, app->Frame());
    EXPECT_FALSE(app->ScreenshotPending());
    EXPECT_EQ((std::vector<std::string>{"Update", "Render"}), app->calls);
    EXPECT_EQ(std::vector<std::string>{"Update"}, soundScript.calls);
    int endScene = -1, present = -1;
    for (size_t i = 0; i < fake->calls.size(); ++i) {
        const std::string& n = fake->calls[i].name;
        if (n == "EndScene")
            endScene = (int)i;
        else if (n == "Present")
            present = (int)i;
    }
    EXPECT_GE(endScene, 0);
    EXPECT_GT(present, endScene);
    EXPECT_EQ(1, fake->Count("Present"));
    EXPECT_TRUE(FileExists("screen00.tga"));
    EXPECT_NE(std::string::npos, std::string(engineCore.consolePtr->GetText().text()).find("Screen shot saved"));

    // While the console is open the game stands still but is drawn.
    Event gained = {0.0f, EVENT_FOCUS_GAINED, 0, 0, 0, 0};
    engineCore.consolePtr->OnEvent(&gained);
    app->calls.clear();
    app->Frame();
    EXPECT_EQ(std::vector<std::string>{"Render"}, app->calls);
    Event lost = {0.0f, EVENT_FOCUS_LOST, 0, 0, 0, 0};
    engineCore.consolePtr->OnEvent(&lost);
    std::vector<std::string> lines = Stop();
    EXPECT_TRUE(HasLine(lines, "Screen shot"));
}

TEST_F(LoopTest, QuadBuffersRotateWithTheFrameCounter)
{
    VertexBufferHandle world[6], screen[6];
    for (uint32_t f = 0; f < 6; ++f) {
        app->SetTimerFrame(f);
        app->GetWorldQuadVB(&world[f]);
        app->GetScreenQuadVB(&screen[f]);
    }
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(world[f], world[f + 3]);
        EXPECT_EQ(screen[f], screen[f + 3]);
        EXPECT_NE(world[f], world[(f + 1) % 3]);
        EXPECT_NE(screen[f], screen[(f + 1) % 3]);
        EXPECT_GE(world[f], 0);
    }
}

TEST_F(LoopTest, RunPollsDeliversAndDrawsWhileActiveUntilExitLoop)
{
    Event activate = {0.0f, EVENT_ACTIVATE, 1, 0, 0, 0};
    app->OnEvent(&activate);
    app->calls.clear();
    app->PostEvent(EVENT_USER + 1);
    input.keys = {{(KeyChar)'q', 16, 1, 5.0f}};
    app->exitAfterUpdates = 2;
    EXPECT_EQ(1, app->Run());
    EXPECT_EQ((std::vector<std::string>{"OnPollInput", "Update", "Render", "OnPollInput", "Update", "Render"}),
              app->calls);
    // The user event, then the key (the station holds the keyboard focus).
    ASSERT_EQ(2u, app->messages.size());
    EXPECT_EQ(EVENT_USER + 1, app->messages[0].type);
    EXPECT_EQ(EVENT_KEY_DOWN, app->messages[1].type);
    bool key = false;
    for (const Event& e : app->events)
        key |= e.type == EVENT_KEY_DOWN && EventKeyLow(&e) == 'q';
    EXPECT_TRUE(key);
    EXPECT_EQ(0, app->PendingEvents());
}
