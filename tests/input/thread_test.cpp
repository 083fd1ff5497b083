// The worker thread's scenarios on the fake DirectInput 8, one wait at a
// time: first and later keyboard reads, key repeat, modifier flags,
// activation, start-up acquisition and the fatal errors it hands on.
#include "input_fixture.h"

namespace {

const int A = 30, B = 48, LSHIFT = 42;

// Releases the module and forgets it; true when its worker thread has
// ended by the time Release returns.
bool ReleasedWithItsThread(DiInputModule*& module)
{
    HANDLE thread = nullptr;
    DuplicateHandle(GetCurrentProcess(), module->m_threadH, GetCurrentProcess(), &thread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    module->Release();
    module = nullptr;
    bool ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended;
}

// A device and the line its thread logs when its acquisition at start-up
// fails.
struct DeviceLine
{
    FakeKind kind;
    std::string line;
};

// The keyboard's and the mouse's line for a failed acquisition at start-up,
// each ending in how the thread goes on.
std::vector<DeviceLine> AcquisitionFailedLines(const char* goingOn)
{
    return {{FAKE_KEYBOARD, std::string("Di thread kbd acquisition failed, ") + goingOn},
            {FAKE_MOUSE, std::string("Di thread mouse acquisition failed, ") + goingOn}};
}

// An event as a test expects it, with the time of the pass that made it.
struct ExpectedEvent
{
    int scan, pressed;
    KeyChar ch;
    int time;
};

void ExpectEvents(const std::vector<ReadEvent>& events, const std::vector<ExpectedEvent>& expected)
{
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].scan, expected[i].scan) << i;
        EXPECT_EQ(events[i].pressed, expected[i].pressed) << i;
        EXPECT_EQ(events[i].ch, expected[i].ch) << i;
        EXPECT_EQ(events[i].time, expected[i].time) << i;
    }
}

TEST_F(InputFixture, FirstReadReportsOnlyKeysDownLaterReadsReportChangesInRisingOrder)
{
    Start();
    Keys({B, A, 200});
    std::vector<ReadEvent> events = Drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].scan, A);
    EXPECT_EQ(events[1].scan, B);
    EXPECT_EQ(events[2].scan, 200);
    for (const ReadEvent& e : events) {
        EXPECT_EQ(e.pressed, 1);
        EXPECT_EQ(e.time, 1000);
    }
    EXPECT_EQ(lastTimeout.load(), 200u);

    fakeNow = 1050;
    Keys({A, 16, 201});  // 16 and 201 down, B and 200 up
    events = Drain();
    ASSERT_EQ(events.size(), 4u);
    int scans[] = {16, B, 200, 201};
    int pressed[] = {1, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].scan, scans[i]);
        EXPECT_EQ(events[i].pressed, pressed[i]);
        EXPECT_EQ(events[i].time, 1050);
    }
    EXPECT_EQ(events[0].ch, 'q');
    // The highest key pressed in the read repeats.
    Tick();
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].scan, 201);
    EXPECT_EQ(events[0].pressed, 1);
}

TEST_F(InputFixture, AKeyHeldFor900msRepeatsEvery200ms)
{
    Start();
    Keys({A});
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lastTimeout.load(), 200u);
        Tick();
    }
    fakeNow = 1900;
    Keys({});
    EXPECT_EQ(lastTimeout.load(), 200u);  // a release leaves the timeout
    Tick();                               // finds the key up: no event
    EXPECT_EQ(lastTimeout.load(), INFINITE);
    std::vector<ReadEvent> events = Drain();
    ASSERT_EQ(events.size(), 6u);
    int times[] = {1000, 1200, 1400, 1600, 1800, 1900};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(events[i].scan, A);
        EXPECT_EQ(events[i].time, times[i]);
        EXPECT_EQ(events[i].pressed, i < 5 ? 1 : 0);
    }
}

TEST_F(InputFixture, RepeatIntervalComesFromSetKeyRepeatAtTheNextPress)
{
    Start();
    module->SetKeyRepeat(40);
    Keys({A});
    EXPECT_EQ(lastTimeout.load(), 100u);
    module->SetKeyRepeat(700);
    Tick();
    EXPECT_EQ(lastTimeout.load(), 700u);
    EXPECT_EQ(Drain().back().time, 1100);
}

TEST_F(InputFixture, OnlyTheLastPressedKeyRepeats)
{
    Start();
    Keys({});
    Keys({A});
    Keys({A, B});
    Tick();
    std::vector<ReadEvent> events = Drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].scan, B);
    EXPECT_EQ(events[2].pressed, 1);
    // Releasing B ends the repeat; A does not take it up again.
    Keys({A});
    Tick();
    EXPECT_EQ(lastTimeout.load(), INFINITE);
    Tick();
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].scan, B);
    EXPECT_EQ(events[0].pressed, 0);
    // Releasing a key that does not repeat leaves the repeat alone.
    Keys({A, B});
    Keys({B});
    Tick();
    events = Drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].scan, B);
    EXPECT_EQ(events[2].pressed, 1);
}

TEST_F(InputFixture, ModifierFlagsFollowTheStateOfTheRead)
{
    Start();
    Keys({});
    Keys({LSHIFT});
    Keys({LSHIFT, A});
    Keys({LSHIFT, A, 29});
    Keys({A, 29});
    Keys({});
    std::vector<ReadEvent> events = Drain();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].ch, KEYMOD_LSHIFT | 7);
    EXPECT_EQ(events[1].ch, KEYMOD_LSHIFT | 'A');
    EXPECT_EQ(events[1].scan, A);
    EXPECT_EQ(events[2].ch, KEYMOD_LSHIFT | KEYMOD_LCTRL | 5);
    EXPECT_EQ(events[3].ch, KEYMOD_LCTRL | 7);  // Shift's release has no Shift flag
    EXPECT_EQ(events[3].pressed, 0);
    // Both let go in one read: Ctrl (29) comes first, A sees Ctrl up.
    EXPECT_EQ(events[4].ch, 5);
    EXPECT_EQ(events[5].ch, 'a');
    // Right-hand modifiers and the Windows keys.
    Keys({54, 157, 184, 219, 220, A});
    events = Drain();
    ASSERT_EQ(events.size(), 6u);
    unsigned all = KEYMOD_RSHIFT | KEYMOD_RCTRL | KEYMOD_RALT | KEYMOD_LWIN | KEYMOD_RWIN;
    EXPECT_EQ(events[0].ch, all | 'A');
}

// Shift goes down before one buffer read; a shifted key and Shift's release
// come while the state is read, so the state already shows Shift up. The
// key must still be reported shifted, between Shift's two changes, and in
// the same pass: the clock moves on during the state read, so a later pass
// (the changes also signal the keyboard again) would stamp them later.
TEST_F(InputFixture, RecordsThatComeDuringTheStateReadKeepTheirPlace)
{
    Start();
    Keys({});
    Drain();
    fakeNow = 1300;
    fakeInput.beforeKeyboardState = [] {
        fakeInput.ChangeKeys({{A, true}, {A, false}, {LSHIFT, false}});
        fakeNow = 1400;
    };
    Step([] { fakeInput.ChangeKeys({{LSHIFT, true}}); });
    Tick();
    ExpectEvents(Drain(), {{LSHIFT, 1, KEYMOD_LSHIFT | 7, 1300},
                           {A, 1, KEYMOD_LSHIFT | 'A', 1300},
                           {A, 0, KEYMOD_LSHIFT | 'A', 1300},
                           {LSHIFT, 0, 7, 1300}});
}

// The keyboard's buffer overflows: the records kept name B and A pressed,
// their releases were lost, and the state shows both up. A key's records
// then do not stand for it: the releases come from the state in the same
// pass (stamped with its time), after the records, not at some later
// notification.
TEST_F(InputFixture, AfterTheBufferOverflowedEveryKeyTakesTheState)
{
    Start();
    Keys({});
    Drain();
    fakeNow = 1300;
    {
        std::lock_guard<std::mutex> guard(fakeInput.lock);
        fakeInput.keyRecordRoom = 2;
    }
    Step([] { fakeInput.ChangeKeys({{B, true}, {A, true}, {A, false}, {B, false}}); });
    ExpectEvents(Drain(), {{B, 1, 'b', 1300}, {A, 1, 'a', 1300}, {A, 0, 'a', 1300}, {B, 0, 'b', 1300}});
}

// The same when the records lost came while the state was read: the
// buffer read after it reports the overflow. B's press is kept, its
// release lost; the state read before the release already shows B up.
TEST_F(InputFixture, AnOverflowWhileTheStateIsReadAlsoTakesTheState)
{
    Start();
    Keys({});
    Drain();
    fakeNow = 1300;
    {
        std::lock_guard<std::mutex> guard(fakeInput.lock);
        fakeInput.keyRecordRoom = 1;
    }
    fakeInput.beforeKeyboardState = [] {
        fakeInput.ChangeKeys({{B, true}, {B, false}});
        fakeNow = 1400;
    };
    Step([] { fakeInput.ChangeKeys({{A, true}}); });
    Tick();
    ExpectEvents(Drain(), {{A, 1, 'a', 1300}, {B, 1, 'b', 1300}, {B, 0, 'b', 1300}});
}

// A key pressed and let go before the worker woke leaves the state as it
// was: the keyboard's buffered records still report it, in the order typed,
// each event with the modifiers down at its moment; a change the records
// miss still comes from the state, after them.
TEST_F(InputFixture, ChangesBetweenTwoReadsComeFromTheRecordsInTheOrderTyped)
{
    Start();
    Keys({16});
    Drain();
    Step([] {
        {
            std::lock_guard<std::mutex> guard(fakeInput.lock);
            fakeInput.keys[17] = 0x80;  // no record: only the state has it
        }
        fakeInput.ChangeKeys({{B, true}, {B, false}, {LSHIFT, true}, {A, true}, {A, false},
                              {LSHIFT, false}, {16, false}, {16, true}, {A, true}, {A, true}});
    });
    std::vector<ReadEvent> events = Drain();
    struct
    {
        int scan, pressed;
        KeyChar ch;
    } expected[] = {{B, 1, 'b'},
                    {B, 0, 'b'},
                    {LSHIFT, 1, KEYMOD_LSHIFT | 7},
                    {A, 1, KEYMOD_LSHIFT | 'A'},
                    {A, 0, KEYMOD_LSHIFT | 'A'},
                    {LSHIFT, 0, 7},
                    {16, 0, 'q'},
                    {16, 1, 'q'},
                    {A, 1, 'a'},  // the repeated record changes nothing
                    {17, 1, 'w'}};
    ASSERT_EQ(events.size(), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].scan, expected[i].scan) << i;
        EXPECT_EQ(events[i].pressed, expected[i].pressed) << i;
        EXPECT_EQ(events[i].ch, expected[i].ch) << i;
    }
    // Records a read has already seen (they came after the buffer was
    // read, before the state) change nothing at the next read.
    Step([] { fakeInput.ChangeKeys({{17, true}, {A, false}}); });
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].scan, A);
    EXPECT_EQ(events[0].pressed, 0);
}

// Without buffered records (the read fails) the state read alone reports
// what changed; a tap between two reads is then not seen.
TEST_F(InputFixture, AFailingBufferReadLeavesTheStateReadToReportChanges)
{
    fakeInput.Fail("keyboard.GetDeviceData");
    Start();
    Keys({});
    Step([] { fakeInput.ChangeKeys({{A, true}, {A, false}, {B, true}}); });
    std::vector<ReadEvent> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].scan, B);
    EXPECT_EQ(events[0].pressed, 1);
}

// Making an event takes no key-state lock: a repeat (flags from the state of
// the last keyboard read) reaches the ring while the main thread holds the
// key-state mutex.
TEST_F(InputFixture, ARepeatReachesTheRingWhileTheKeyStateLockIsHeld)
{
    Start();
    Keys({LSHIFT});
    Keys({LSHIFT, A});
    ASSERT_EQ(Drain().size(), 2u);
    ASSERT_EQ(WaitForSingleObject(module->m_keyStateMutex, 5000), WAIT_OBJECT_0);
    TickOnly();
    std::vector<ReadEvent> events;
    for (int waited = 0; waited < 3000 && events.empty(); ++waited, Sleep(1))
        events = Drain();
    ReleaseMutex(module->m_keyStateMutex);
    ASSERT_EQ(events.size(), 1u) << "the repeat waited for the key-state lock";
    EXPECT_EQ(events[0].scan, A);
    EXPECT_EQ(events[0].pressed, 1);
    EXPECT_EQ(events[0].ch, KEYMOD_LSHIFT | 'A');
    EXPECT_EQ(events[0].time, 1200);
}

TEST_F(InputFixture, ActivationAcquiresAndReportsKeysReleasedMeanwhile)
{
    Start();
    Keys({A, B});
    Drain();
    Step([&] { module->SetActive(0); });
    EXPECT_TRUE(WaitLogged("active: 0"));
    EXPECT_GE(fakeInput.Script(FAKE_KEYBOARD).unacquires.load(), 1);
    EXPECT_GE(fakeInput.Script(FAKE_MOUSE).unacquires.load(), 1);
    fakeInput.SetKeys({B}, false);  // A let go while the devices were unacquired
    int acquires = fakeInput.Script(FAKE_KEYBOARD).acquires;
    Step([&] { module->SetActive(1); });
    EXPECT_TRUE(WaitLogged("active: 1"));
    EXPECT_EQ(fakeInput.Script(FAKE_KEYBOARD).acquires - acquires, 1);
    std::vector<ReadEvent> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].scan, A);
    EXPECT_EQ(events[0].pressed, 0);
}

TEST_F(InputFixture, LostInputIsReacquiredWhileActiveAndRetriedSlowlyWhileInactive)
{
    Start();
    FakeDeviceScript& kbd = fakeInput.Script(FAKE_KEYBOARD);
    kbd.readErrors = {DIERR_INPUTLOST, DIERR_NOTACQUIRED};
    int acquires = kbd.acquires;
    Keys({A});
    EXPECT_EQ(kbd.acquires - acquires, 2);
    EXPECT_EQ(sleepCalls.load(), 0);
    ASSERT_EQ(Drain().size(), 1u);

    Step([&] { module->SetActive(0); });
    kbd.readErrors = {DIERR_INPUTLOST, DIERR_INPUTLOST, DIERR_INPUTLOST};
    acquires = kbd.acquires;
    Keys({});
    EXPECT_EQ(kbd.acquires - acquires, 0);
    EXPECT_EQ(sleepCalls.load(), 3);
    ASSERT_EQ(Drain().size(), 1u);
}

TEST_F(InputFixture, ShutdownDuringAFailingReadLeaves)
{
    Start();
    FakeDeviceScript& kbd = fakeInput.Script(FAKE_KEYBOARD);
    kbd.acquireFailures = -1;
    for (int i = 0; i < 100000; ++i)
        kbd.readErrors.push_back(DIERR_INPUTLOST);
    fakeInput.SetKeys({A});
    while (kbd.reads.load() == 0)
        Sleep(1);
    EXPECT_TRUE(ReleasedWithItsThread(module));
    EXPECT_EQ(CountLogged("Di thread leaving by command"), 1);
}

TEST_F(InputFixture, StartUpAcquisitionTimesOutButTheNextActivationAcquires)
{
    for (const DeviceLine& c : AcquisitionFailedLines("going on unacquired until the next activation")) {
        SCOPED_TRACE(c.line);
        TearDown();
        SetUp();
        fakeInput.Script(c.kind).acquireFailures = 1000;
        Start();
        EXPECT_EQ(CountLogged(c.line), 1);
        // The thread stays: no line may say that it leaves.
        for (const std::string& line : LogLines())
            EXPECT_EQ(std::string::npos, line.find("leaving")) << line;
        EXPECT_EQ(sleepCalls.load(), 1000);
        EXPECT_EQ(CountLogged("Joystick not found"), 1);
        int acquires = fakeInput.Script(c.kind).acquires;
        Step([&] { module->SetActive(1); });
        EXPECT_EQ(fakeInput.Script(c.kind).acquires - acquires, 1);
        fakeInput.SetKeys({A}, false);
        Step([&] { module->SetActive(1); });
        EXPECT_EQ(Drain().size(), 1u);
    }
}

TEST_F(InputFixture, ShutdownDuringStartUpAcquisitionLeavesByCommand)
{
    for (const DeviceLine& c : AcquisitionFailedLines("leaving by command")) {
        SCOPED_TRACE(c.line);
        TearDown();
        SetUp();
        InputSeams seams = {FakeDirectInput8Create, nullptr, Sleep};
        seams.wait = [](DWORD count, const HANDLE* handles, DWORD timeout) {
            return WaitForMultipleObjects(count, handles, FALSE, timeout);
        };
        SetInputSeams(&seams);
        fakeInput.Script(c.kind).acquireFailures = -1;
        Start(false);
        while (fakeInput.Script(c.kind).acquires.load() < 3)
            Sleep(1);
        EXPECT_TRUE(ReleasedWithItsThread(module));
        EXPECT_EQ(CountLogged(c.line), 1);
        EXPECT_EQ(CountLogged("Di thread leaving by command"), 0);
        EXPECT_EQ(fakeInput.Script(FAKE_KEYBOARD).releases.load(), 1);
    }
}

TEST_F(InputFixture, SetUpFailuresAreHandedToTheMainWindow)
{
    const char* cases[][2] = {
        {"create", "Cant create di8"},
        {"keyboard.Create", "Cant create device"},
        {"keyboard.SetDataFormat", "Cant set dtf"},
        {"keyboard.SetCooperativeLevel", "Cant set coop level"},
        {"keyboard.SetEventNotification", "Cant set notify"},
        {"keyboard.SetProperty", "Cant set kbd buffersize"},
        {"mouse.Create", "Cant create mouse"},
        {"mouse.SetDataFormat", "Cant set ms dtf"},
        {"mouse.SetCooperativeLevel", "Cant set ms coop level"},
        {"mouse.SetEventNotification", "Cant set ms notfi"},
        {"mouse.SetProperty", "Cant set ms buffersize"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c[0]);
        TearDown();
        SetUp();
        fakeInput.Fail(c[0]);
        Start(false);
        EXPECT_EQ(WaitFatal(), c[1]);
        EXPECT_TRUE(WorkerEnded());
        EXPECT_EQ(CountLogged("Di thread started"), 1);
        EXPECT_EQ(LogLines().size(), 1u);
    }
}

TEST_F(InputFixture, ReadErrorsAreHandedToTheMainWindow)
{
    struct Case
    {
        FakeKind kind;
        const char* expression;
        bool viaRepeat;
    } cases[] = {
        {FAKE_KEYBOARD, "Sick shit in input", false},
        {FAKE_MOUSE, "Sick shit", false},
        {FAKE_KEYBOARD, "Sick shit", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        TearDown();
        SetUp();
        Start();
        if (c.viaRepeat)
            Keys({A});
        fakeInput.Script(c.kind).readErrors.push_back(DIERR_INVALIDPARAM);
        if (c.viaRepeat)
            TickOnly();
        else if (c.kind == FAKE_KEYBOARD)
            fakeInput.SetKeys({A});
        else
            fakeInput.MoveMouse(1, 1, 0, 0);
        EXPECT_EQ(WaitFatal(), c.expression);
        EXPECT_TRUE(WorkerEnded());
        EXPECT_EQ(CountLogged("Di thread leaving by command"), 0);
        EXPECT_EQ(fakeInput.Script(FAKE_KEYBOARD).releases.load(), 1);
        // The main thread then releases the module, controller and all.
    }
}

}  // namespace

namespace {

TEST_F(InputFixture, AFailedWaitIsHandedToTheMainWindow)
{
    InputSeams seams = {FakeDirectInput8Create, nullptr, Sleep};
    seams.wait = [](DWORD, const HANDLE*, DWORD) -> DWORD { return WAIT_FAILED; };
    SetInputSeams(&seams);
    Start(false);
    EXPECT_EQ(WaitFatal(), "Sick shit");
    EXPECT_TRUE(WorkerEnded());
    EXPECT_EQ(fakeInput.Script(FAKE_KEYBOARD).releases.load(), 1);
    EXPECT_EQ(fakeInput.Script(FAKE_MOUSE).releases.load(), 1);
}

}  // namespace
