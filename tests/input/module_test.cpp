// The input module's main-thread side on the fake DirectInput 8: key
// tables, the key-event ring, clamps and getters, the controller, Init's
// assertion and Release's bounded join.
#include "input_fixture.h"

#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "logfile.h"
#include "stringkvx.h"

namespace {

TEST(KeyTables, KeyCharOfCodes)
{
    struct Case
    {
        unsigned code;
        unsigned expected;
    } cases[] = {
        {30, 'a'},
        {30 | KEYMOD_LSHIFT, 0x2000 | 'A'},
        {30 | KEYMOD_RSHIFT, 0x1000 | 'A'},
        {30 | KEYMOD_LCTRL, 0x8000 | 'a'},
        {2, '1'},
        {2 | KEYMOD_LSHIFT, 0x2000 | '!'},
        {13 | KEYMOD_RSHIFT, 0x1000 | '+'},
        {40, '\''},
        {40 | KEYMOD_LSHIFT, 0x2000 | '"'},
        {41 | KEYMOD_LSHIFT, 0x2000 | '~'},
        {43, '\\'},
        {43 | KEYMOD_LSHIFT, 0x2000 | '|'},
        {53 | KEYMOD_LSHIFT, 0x2000 | '?'},
        {71, '7'},
        {71 | KEYMOD_LSHIFT, 0x2000 | '7'},
        {83 | KEYMOD_RSHIFT, 0x1000 | '.'},
        {57, 32},
        {1 | KEYMOD_LALT, 0x800 | 1},
        {42 | KEYMOD_LSHIFT, 0x2000 | 7},
        {156, 0},
        {70, 0},
        {212, 0},
        {255 | KEYMOD_LSHIFT, 0x2000},
        {88, 20},
        {211, 31},
        {181, '/'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyCharOf((KeyCode)c.code), c.expected) << "code " << c.code;
}

TEST(KeyTables, EveryEntryIsAnIdOrPrintable)
{
    for (int scan = 0; scan < 256; ++scan) {
        EXPECT_LE(KeyMap[scan], 126) << scan;
        EXPECT_LE(ShiftKeyMap[scan], 126) << scan;
        // Shift changes only the letters and the punctuation of the main block.
        if (KeyMap[scan] != ShiftKeyMap[scan]) {
            EXPECT_TRUE(scan >= 2 && scan <= 53) << scan;
        }
    }
}

TEST_F(InputFixture, KeyNames)
{
    Start();
    struct Case
    {
        int scan;
        const char* name;
    } cases[] = {
        {57, "space"}, {2, "1"},        {2 | KEYMOD_LSHIFT, "1"},
        {203, "left"}, {14, "bkspace"}, {156, ""},
        {0, ""},       {255, ""},       {1, "esc"},
        {30, "a"},     {68, "f10"},     {87, "f11"},
        {29, "ctrl"},  {184, "alt"},    {54, "shift"},
        {69, "num"},   {210, "ins"},    {209, "pgdn"},
        {55, "*"},     {-49, "end"},
    };
    for (const Case& c : cases) {
        char buffer[16];
        memset(buffer, 'x', sizeof(buffer));
        module->KeyName(buffer, c.scan);
        EXPECT_STREQ(buffer, c.name) << "scan " << c.scan;
        // Never more than the documented 8 bytes.
        for (int i = 8; i < 16; ++i)
            EXPECT_EQ(buffer[i], 'x');
    }
}

TEST_F(InputFixture, RingHoldsAtMost4095AndDropsTheNewest)
{
    Start();
    for (int i = 0; i < 4096; ++i)
        module->PushKeyEvent(KeyEvent{(uint32_t)(i & 0xFF), i, 1});
    KeyChar ch;
    uint8_t scan = 0, pressed = 0;
    float time = 0;
    // Peeking returns the same oldest event again.
    ASSERT_TRUE(module->GetKeyEvent(&ch, &scan, &pressed, &time, false));
    ASSERT_TRUE(module->GetKeyEvent(&ch, &scan, &pressed, &time, true));
    EXPECT_EQ(time, 0.0f);
    // One read made room for exactly one more.
    module->PushKeyEvent(KeyEvent{7, 5000, 0});
    module->PushKeyEvent(KeyEvent{8, 5001, 0});
    std::vector<ReadEvent> events = Drain();
    ASSERT_EQ(events.size(), 4095u);
    EXPECT_EQ(events[0].time, 1);
    EXPECT_EQ(events[4093].time, 4094);  // event 4095 was dropped
    EXPECT_EQ(events[4094].time, 5000);
    EXPECT_EQ(events[4094].scan, 7);
    EXPECT_EQ(events[4094].pressed, 0);

    // Outputs stay untouched on an empty ring; Clear empties a full one.
    scan = 99;
    EXPECT_FALSE(module->GetKeyEvent(&ch, &scan, &pressed, &time, true));
    EXPECT_EQ(scan, 99);
    for (int i = 0; i < 10; ++i)
        module->PushKeyEvent(KeyEvent{30, i, 1});
    module->ClearKeyEvents();
    EXPECT_TRUE(Drain().empty());
}

TEST_F(InputFixture, ClampsAndOutOfRangeGetters)
{
    Start();
    struct Case
    {
        int given, stored;
    } repeats[] = {{50, 100}, {5000, 1000}, {100, 100}, {1000, 1000}, {350, 350}, {-7, 100}};
    for (const Case& c : repeats) {
        module->SetKeyRepeat(c.given);
        EXPECT_EQ(module->m_keyRepeat.load(), c.stored);
    }
    EXPECT_EQ(module->GetJoyButton(32), 0);
    EXPECT_EQ(module->GetJoyButton(-1), 0);
    EXPECT_EQ(module->GetJoySlider(2), 0);
    EXPECT_EQ(module->GetJoyPov(4), 0);
    EXPECT_EQ(module->GetJoyPov(-1), 0);
    EXPECT_EQ(module->GetMouseButton(8), 0);
    EXPECT_EQ(module->GetMouseButton(-1), 0);
    // Without a controller Update computes only the mouse deltas.
    module->Update();
    EXPECT_TRUE(WaitLogged("Joystick not found"));
    int values[] = {module->GetJoyX(),       module->GetJoyY(),       module->GetJoyZ(),
                    module->GetJoyRx(),      module->GetJoyRy(),      module->GetJoyRz(),
                    module->GetJoyButton(0), module->GetJoySlider(0), module->GetJoyPov(0)};
    for (int v : values)
        EXPECT_EQ(v, 0);
    EXPECT_EQ(module->SetActive(1), 1);
}

TEST_F(InputFixture, MouseDeltasAndButtons)
{
    Start();
    Step([] { fakeInput.MoveMouse(5, -3, 120, 0x05); });
    Step([] { fakeInput.MoveMouse(2, 1, 0, 0x05); });
    module->Update();
    EXPECT_EQ(module->GetMouseDX(), 7);
    EXPECT_EQ(module->GetMouseDY(), -2);
    EXPECT_EQ(module->GetMouseWheel(), 120);
    EXPECT_EQ(module->GetMouseButton(0), 1);
    EXPECT_EQ(module->GetMouseButton(1), 0);
    EXPECT_EQ(module->GetMouseButton(2), 1);
    // A new read replaces the button mask; no motion gives deltas of 0.
    Step([] { fakeInput.MoveMouse(0, 0, 0, 0x02); });
    module->Update();
    module->Update();
    EXPECT_EQ(module->GetMouseDX(), 0);
    EXPECT_EQ(module->GetMouseWheel(), 0);
    EXPECT_EQ(module->GetMouseButton(0), 0);
    EXPECT_EQ(module->GetMouseButton(1), 1);
}

TEST_F(InputFixture, ControllerSetUpAndReads)
{
    fakeInput.joystickAttached = true;
    fakeInput.joystickObjects = {&GUID_XAxis, &GUID_YAxis, &GUID_RzAxis, &GUID_Slider};
    fakeInput.joystickState.lX = -1000;
    fakeInput.joystickState.lY = 250;
    fakeInput.joystickState.lRz = 1000;
    fakeInput.joystickState.rglSlider[1] = 77;
    fakeInput.joystickState.rgdwPOV[3] = 9000;
    fakeInput.joystickState.rgbButtons[0] = 0x80;
    fakeInput.joystickState.rgbButtons[31] = 0x80;
    fakeInput.joystickState.rgbButtons[32] = 0x80;  // beyond the 32 reported
    Start();
    EXPECT_TRUE(WaitLogged("NumPOVS: 0"));
    std::vector<std::string> expected = {"Di thread started",         "Joystick found", "Axes X: 1 Y: 1 Z: 0",
                                         "RotAxes Rx: 0 Ry: 0 Rz: 1", "NumSliders: 1",  "NumPOVS: 0"};
    EXPECT_EQ(LogLines(), expected);
    ASSERT_EQ(fakeInput.ranges.size(), 4u);
    EXPECT_EQ(fakeInput.ranges[0], std::make_pair(-1000L, 1000L));
    EXPECT_EQ(fakeInput.cooperativeFlags, (DWORD)(DISCL_EXCLUSIVE | DISCL_FOREGROUND));
    EXPECT_EQ(fakeInput.keyboardBufferSize, 1023u);

    module->Update();
    EXPECT_EQ(module->GetJoyX(), -1000);
    EXPECT_EQ(module->GetJoyY(), 250);
    EXPECT_EQ(module->GetJoyRz(), 1000);
    EXPECT_EQ(module->GetJoySlider(1), 77);
    EXPECT_EQ(module->GetJoyPov(3), 9000);
    EXPECT_EQ(module->GetJoyButton(0), 1);
    EXPECT_EQ(module->GetJoyButton(31), 1);
    EXPECT_EQ(module->GetJoyButton(1), 0);

    // A failing read keeps the last good state.
    fakeInput.Script(FAKE_JOYSTICK).readErrors.push_back(DIERR_INPUTLOST);
    fakeInput.joystickState.lX = 5;
    module->Update();
    EXPECT_EQ(module->GetJoyX(), -1000);
    module->Update();
    EXPECT_EQ(module->GetJoyX(), 5);

    // Polling fails and all 11 acquisitions fail: the state is kept.
    FakeDeviceScript& joy = fakeInput.Script(FAKE_JOYSTICK);
    joy.pollFails = true;
    joy.acquireFailures = -1;
    fakeInput.joystickState.lX = 9;
    int acquiresBefore = joy.acquires;
    int sleepsBefore = sleepCalls;
    module->Update();
    EXPECT_EQ(joy.acquires - acquiresBefore, 11);
    EXPECT_EQ(sleepCalls - sleepsBefore, 10);
    EXPECT_EQ(module->GetJoyX(), 5);
    // The third attempt succeeds: the state is read.
    joy.acquireFailures = 2;
    module->Update();
    EXPECT_EQ(module->GetJoyX(), 9);
}

TEST_F(InputFixture, ControllerSetUpFailuresAreLoggedAndEndTheWorker)
{
    const char* cases[][2] = {
        {"joystick.SetDataFormat", "Cant set joystick df"},
        {"joystick.SetCooperativeLevel", "Cant set joystick coop level"},
        {"joystick.GetCapabilities", "Cant get caps for joystick"},
        {"joystick.SetRange", "Cant setup axes"},
        {"joystick.EnumObjects", "Cant setup axes"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c[0]);
        TearDown();
        SetUp();
        fakeInput.joystickAttached = true;
        fakeInput.joystickObjects = {&GUID_XAxis};
        fakeInput.Fail(c[0]);
        Start(false);
        EXPECT_TRUE(WorkerEnded());
        EXPECT_EQ(CountLogged(c[1]), 1);
        EXPECT_EQ(fakeInput.Script(FAKE_JOYSTICK).releases.load(), 1);
        EXPECT_EQ(fakeInput.Script(FAKE_KEYBOARD).releases.load(), 1);
        EXPECT_EQ(WaitFatal(0), "");
        // The module stays usable: nothing queued, deltas 0.
        module->Update();
        EXPECT_EQ(module->GetMouseDX(), 0);
        EXPECT_TRUE(Drain().empty());
    }
}

String lastAssertFile, lastAssertExpression;
void RecordAssert(const String& file, const String& expression)
{
    lastAssertFile = file;
    lastAssertExpression = expression;
}

TEST_F(InputFixture, InitAssertsOnAMissingWindow)
{
    auto savedAssert = engineCore.m_services.Assert;
    engineCore.m_services.Assert = RecordAssert;
    engineCore.m_mainWnd = nullptr;
    module = static_cast<DiInputModule*>(CreateInputModule());
    EXPECT_EQ(module->Init(&engineCore, nullptr), 0);
    engineCore.m_services.Assert = savedAssert;
    EXPECT_STREQ(lastAssertFile.text(), "input_di8");
    EXPECT_STREQ(lastAssertExpression.text(), "IsWindow( cfg->m_mainWnd )");
    EXPECT_EQ(module->m_threadH, nullptr);
}

std::string ReadLog(const char* name)
{
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// Calls that one thread makes on the core services' Alloc and Free: once
// Release has given up on the worker, WinMain may return and the static
// objects behind those services go away, so the worker must make none.
std::atomic<DWORD> watchedThread{0};
std::atomic<int> watchedCalls{0};
void* (*plainAlloc)(unsigned) = nullptr;
void (*plainFree)(void*) = nullptr;

void* WatchedAlloc(unsigned size)
{
    if (GetCurrentThreadId() == watchedThread.load())
        ++watchedCalls;
    return plainAlloc(size);
}

void WatchedFree(void* block)
{
    if (GetCurrentThreadId() == watchedThread.load())
        ++watchedCalls;
    plainFree(block);
}

// From now on counts what the thread asks of the services (and of the
// log callback, whose lines the test can count itself).
void WatchThread(HANDLE thread)
{
    watchedCalls = 0;
    watchedThread = GetThreadId(thread);
    plainAlloc = engineCore.m_services.Alloc;
    plainFree = engineCore.m_services.Free;
    engineCore.m_services.Alloc = WatchedAlloc;
    engineCore.m_services.Free = WatchedFree;
}

void StopWatching()
{
    engineCore.m_services.Alloc = plainAlloc;
    engineCore.m_services.Free = plainFree;
    watchedThread = 0;
}

}  // namespace

TEST_F(InputFixture, ReleaseLeavesTheModuleToAWorkerThatDoesNotEnd)
{
    LogFile* log = new LogFile("input_release.log");
    LogFile* savedLog = logFilePtr;
    logFilePtr = log;
    HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    fakeInput.Script(FAKE_KEYBOARD).unacquireGate = gate;
    Start();
    HANDLE thread = module->m_threadH;
    DWORD start = GetTickCount();
    module->Release();
    DWORD spent = GetTickCount() - start;
    EXPECT_GE(spent, 1900u);
    EXPECT_LT(spent, 5000u);
    // The module, its ring and its locks are still allocated: the worker
    // finishes on them once it is let go, but it no longer reaches the log
    // callback or the core services (the program may be past WinMain).
    size_t linesAtGiveUp = LogLines().size();
    WatchThread(thread);
    SetEvent(gate);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    StopWatching();
    EXPECT_EQ(LogLines().size(), linesAtGiveUp) << "the worker logged after Release gave up: " << LogLines().back();
    EXPECT_EQ(watchedCalls.load(), 0) << "the worker used the core services after Release gave up";
    EXPECT_EQ(fakeInput.Script(FAKE_KEYBOARD).releases.load(), 1) << "the worker did not release its keyboard";
    module = nullptr;
    logFilePtr = savedLog;
    delete log;
    std::string text = ReadLog("input_release.log");
    EXPECT_NE(text.find("Di thread did not finished in given time\n"), std::string::npos) << text;
    EXPECT_NE(text.find("input module left allocated"), std::string::npos) << text;
    CloseHandle(gate);
    remove("input_release.log");
}

// The blocks handed back through the services' Free while a test runs.
std::mutex freedLock;
std::vector<void*> freedBlocks;

void RecordingFree(void* block)
{
    {
        std::lock_guard<std::mutex> guard(freedLock);
        freedBlocks.push_back(block);
    }
    CoreFree(block);
}

bool WasFreed(void* block)
{
    std::lock_guard<std::mutex> guard(freedLock);
    return std::find(freedBlocks.begin(), freedBlocks.end(), block) != freedBlocks.end();
}

// A set-up step that outlasts Release's bounded join: Release gives up and
// returns, leaving the module allocated; the worker, once the step returns,
// sees the stop request and leaves without the remaining steps (and without
// reporting a step that fails because the program is already going away).
TEST_F(InputFixture, ReleaseGivesUpOnASlowSetUpWhoseWorkerThenLeavesAtOnce)
{
    struct Case
    {
        const char* blocked;     // the set-up call that takes long
        const char* failsAfter;  // a call that fails once Release returned, or null
        int keyboards, mice, scans;
    } cases[] = {
        {"create", nullptr, 0, 0, 0},
        {"keyboard.Create", "keyboard.SetCooperativeLevel", 1, 0, 0},
        {"keyboard.Acquire", nullptr, 1, 0, 0},
        {"mouse.Acquire", nullptr, 1, 1, 0},
        {"enum", nullptr, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        TearDown();
        SetUp();
        LogFile* log = new LogFile("input_slow_setup.log");
        LogFile* savedLog = logFilePtr;
        logFilePtr = log;
        HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        fakeInput.Block(c.blocked, gate);
        {
            std::lock_guard<std::mutex> guard(freedLock);
            freedBlocks.clear();
        }
        void (*savedFree)(void*) = engineCore.m_services.Free;
        engineCore.m_services.Free = RecordingFree;
        Start(false);
        for (int waited = 0; fakeInput.blockedCalls.load() == 0 && waited < 10000; ++waited)
            Sleep(1);
        ASSERT_EQ(fakeInput.blockedCalls.load(), 1) << "the set-up never came to its slow step";
        void* block = module;
        void* ring = module->m_keyEvents;
        HANDLE thread = nullptr;
        DuplicateHandle(GetCurrentProcess(), module->m_threadH, GetCurrentProcess(), &thread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        DWORD start = GetTickCount();
        module->Release();
        DWORD spent = GetTickCount() - start;
        module = nullptr;
        // Two joins of 1000 ms and nothing more, with room for a busy machine.
        EXPECT_GE(spent, 1900u);
        EXPECT_LT(spent, 5000u);
        EXPECT_EQ(WaitForSingleObject(thread, 0), (DWORD)WAIT_TIMEOUT) << "the worker should still be in its set-up";
        if (c.failsAfter)
            fakeInput.Fail(c.failsAfter);
        size_t linesAtGiveUp = LogLines().size();
        WatchThread(thread);
        SetEvent(gate);
        EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
        StopWatching();
        CloseHandle(thread);
        engineCore.m_services.Free = savedFree;
        EXPECT_FALSE(WasFreed(block)) << "the module was freed under its worker";
        EXPECT_FALSE(WasFreed(ring)) << "the ring was freed under its worker";
        // Past the give-up the worker's lines go nowhere: neither the log
        // callback nor the core services are reached any more.
        EXPECT_EQ(LogLines().size(), linesAtGiveUp) << "the worker logged after Release gave up: " << LogLines().back();
        EXPECT_EQ(watchedCalls.load(), 0) << "the worker used the core services after Release gave up";
        EXPECT_EQ(WaitFatal(0), "");
        EXPECT_EQ(WaitCount(), 0) << "the worker went on into its loop";
        EXPECT_EQ(fakeInput.Script(FAKE_KEYBOARD).creates.load(), c.keyboards);
        EXPECT_EQ(fakeInput.Script(FAKE_MOUSE).creates.load(), c.mice);
        EXPECT_EQ(fakeInput.enumerations.load(), c.scans);
        // What the worker had created it released on its way out.
        EXPECT_EQ(fakeInput.Script(FAKE_KEYBOARD).releases.load(), c.keyboards);
        EXPECT_EQ(fakeInput.Script(FAKE_MOUSE).releases.load(), c.mice);
        logFilePtr = savedLog;
        delete log;
        std::string text = ReadLog("input_slow_setup.log");
        EXPECT_NE(text.find("Di thread did not finished in given time\n"), std::string::npos) << text;
        EXPECT_NE(text.find("input: worker thread still running, input module left allocated\n"), std::string::npos)
            << text;
        CloseHandle(gate);
        remove("input_slow_setup.log");
    }
}

// The program tells the module that it is quitting before its window goes:
// the worker stops at once, and a set-up step that was still running and
// then fails (on the window that is gone) is part of leaving, not a fatal
// report. Without a set-up step held, Quit ends the worker in its loop.
TEST_F(InputFixture, QuitEndsTheWorkerAndAStepThatThenFailsIsNotReported)
{
    struct Case
    {
        const char* blocked;  // the set-up call held until Quit, or null: the worker is in its loop
        const char* fails;    // a call that fails once Quit came, or null
        int keyboards, mice;
    } cases[] = {
        {nullptr, nullptr, 1, 1},
        {"create", "create", 0, 0},
        {"keyboard.SetCooperativeLevel", "keyboard.SetCooperativeLevel", 1, 0},
        {"keyboard.Acquire", "mouse.Create", 1, 0},
        {"mouse.SetCooperativeLevel", "mouse.SetCooperativeLevel", 1, 1},
        {"mouse.Acquire", "mouse.Acquire", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked ? c.blocked : "loop");
        TearDown();
        SetUp();
        HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (c.blocked)
            fakeInput.Block(c.blocked, gate);
        if (c.fails && std::string(c.fails) == "mouse.Acquire")
            fakeInput.Script(FAKE_MOUSE).acquireFailures = -1;
        Start(!c.blocked);
        if (c.blocked) {
            for (int waited = 0; fakeInput.blockedCalls.load() == 0 && waited < 10000; ++waited)
                Sleep(1);
            ASSERT_EQ(fakeInput.blockedCalls.load(), 1) << "the set-up never came to its held step";
        }
        module->Quit();
        if (c.fails)
            fakeInput.Fail(c.fails);
        SetEvent(gate);
        // The worker ends on its own, before any Release.
        EXPECT_TRUE(WorkerEnded(10000)) << "the worker went on after Quit";
        EXPECT_EQ(WaitFatal(0), "") << "a failure after Quit was reported as fatal";
        EXPECT_EQ(CountLogged("Di thread leaving by command") +
                      CountLogged("Di thread mouse acquisition failed, leaving by command"),
                  1);
        if (c.blocked) {
            EXPECT_EQ(WaitCount(), 0) << "the worker went on into its loop";
        }
        EXPECT_EQ(fakeInput.Script(FAKE_KEYBOARD).creates.load(), c.keyboards);
        EXPECT_EQ(fakeInput.Script(FAKE_MOUSE).creates.load(), c.mice);
        EXPECT_EQ(fakeInput.Script(FAKE_KEYBOARD).releases.load(), c.keyboards);
        EXPECT_EQ(fakeInput.Script(FAKE_MOUSE).releases.load(), c.mice);
        // Release then joins at once.
        DWORD start = GetTickCount();
        module->Release();
        module = nullptr;
        EXPECT_LT(GetTickCount() - start, 900u);
        CloseHandle(gate);
    }
}

TEST_F(InputFixture, HundredStartStopCyclesJoinEveryWorker)
{
    LogFile* log = new LogFile("input_cycles.log");
    LogFile* savedLog = logFilePtr;
    logFilePtr = log;
    for (int i = 0; i < 100; ++i) {
        Start(i % 2 == 0);
        HANDLE thread = nullptr;
        DuplicateHandle(GetCurrentProcess(), module->m_threadH, GetCurrentProcess(), &thread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        module->Release();
        module = nullptr;
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "cycle " << i;
        CloseHandle(thread);
    }
    logFilePtr = savedLog;
    delete log;
    EXPECT_EQ(ReadLog("input_cycles.log").find("did not finished"), std::string::npos);
    // Every device a worker created it released; a Release that comes while
    // the set-up still runs ends it before the remaining devices, so only the
    // 50 workers that reached their loop surely made both.
    EXPECT_EQ(fakeInput.Script(FAKE_KEYBOARD).releases.load(), fakeInput.Script(FAKE_KEYBOARD).creates.load());
    EXPECT_EQ(fakeInput.Script(FAKE_MOUSE).releases.load(), fakeInput.Script(FAKE_MOUSE).creates.load());
    EXPECT_GE(fakeInput.Script(FAKE_MOUSE).creates.load(), 50);
    remove("input_cycles.log");
}

}  // namespace
