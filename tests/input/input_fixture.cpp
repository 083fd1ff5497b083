/*
 * Runs the input module's worker against scripted devices and a fake clock, so that a test decides
 * when the worker's wait ends. SetUp swaps the engine's timer, window and assertion hook and
 * installs the seams; TearDown puts them back once the module is released. The worker's side is
 * SteppedWait, CountedSleep and the two recorders, while the test's side polls what they leave
 * behind: atomics for the counts and the clock, and logLock for the log lines and fatal reports.
 */
#include "input_fixture.h"

#include "stringkvx.h"

std::atomic<uint32_t> fakeNow{1000};
std::atomic<DWORD> lastTimeout{0};
std::atomic<int> sleepCalls{0};

namespace {

std::atomic<int> waitEntries{0};
HANDLE tickEvent = nullptr;
std::mutex logLock;
std::vector<std::string> logLines;

uint32_t FakeClock() { return fakeNow.load(); }

// The worker's fatal reports, as the assertion hook of the module's
// services receives them.
std::vector<std::string> fatalReports;
DWORD fatalThread = 0;

void RecordFatal(const String& file, const String& expression)
{
    std::lock_guard<std::mutex> guard(logLock);
    fatalReports.push_back(std::string(file.text()) + "|" + expression.text());
    fatalThread = GetCurrentThreadId();
}

void RecordLine(const String& line)
{
    std::lock_guard<std::mutex> guard(logLock);
    logLines.push_back(line.text());
}

// The tick event takes the last slot of all, so at most 7 handles fit. WaitForMultipleObjects
// reports the lowest signalled index, so a device or stop event wins over a tick that is pending
// at the same time.
DWORD SteppedWait(DWORD count, const HANDLE* handles, DWORD timeoutMs)
{
    // Stored before the count goes up, so a test that sees the new entry also sees the timeout
    // that belongs to it.
    lastTimeout = timeoutMs;
    ++waitEntries;
    HANDLE all[8];
    for (DWORD i = 0; i < count; ++i)
        all[i] = handles[i];
    all[count] = tickEvent;
    // Bounded so that a broken test cannot hold the worker for ever.
    DWORD r = WaitForMultipleObjects(count + 1, all, FALSE, 20000);
    if (r == WAIT_OBJECT_0 + count) {
        // With the clock at 1000 and a timeout of 350, a tick leads to 1350. INFINITE is
        // 0xFFFFFFFF and would wrap the clock back by one.
        if (timeoutMs != INFINITE)
            fakeNow += timeoutMs;
        return WAIT_TIMEOUT;
    }
    return r;
}

void CountedSleep(DWORD ms)
{
    ++sleepCalls;
    fakeNow += ms;
    Sleep(0);
}

bool WaitUntil(const std::function<bool()>& done, int ms)
{
    for (int waited = 0; waited < ms; ++waited) {
        if (done())
            return true;
        Sleep(1);
    }
    // The last look makes ms = 0 a single check without sleeping, which WaitFatal(0) relies on.
    return done();
}

}  // namespace

void InputFixture::SetUp()
{
    fakeInput.Reset();
    fakeNow = 1000;
    lastTimeout = 0;
    sleepCalls = 0;
    waitEntries = 0;
    {
        std::lock_guard<std::mutex> guard(logLock);
        logLines.clear();
        fatalReports.clear();
        fatalThread = 0;
    }
    savedAssert = engineCore.m_services.Assert;
    engineCore.m_services.Assert = RecordFatal;
    // Auto-reset: one tick ends one wait, and a tick set just before the worker blocks is kept for
    // it.
    tickEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    window = CreateWindowExA(0, "STATIC", "input test", 0, 0, 0, 64, 64, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    timer = new FrameTimer(FakeClock);
    savedTimer = engineCore.m_services.m_timer;
    savedWindow = engineCore.m_mainWnd;
    engineCore.m_services.m_timer = timer;
    engineCore.m_mainWnd = reinterpret_cast<HWND__*>(window);
    InputSeams seams = {FakeDirectInput8Create, SteppedWait, CountedSleep};
    SetInputSeams(&seams);
}

void InputFixture::TearDown()
{
    // Release comes first because a running worker still uses the seams, the timer, the window and
    // tickEvent.
    if (module)
        module->Release();
    module = nullptr;
    SetInputSeams(nullptr);
    engineCore.m_services.Assert = savedAssert;
    engineCore.m_services.m_timer = savedTimer;
    engineCore.m_mainWnd = savedWindow;
    delete timer;
    DestroyWindow(window);
    CloseHandle(tickEvent);
    tickEvent = nullptr;
}

DiInputModule* InputFixture::Start(bool waitForLoop)
{
    int before = waitEntries.load();
    module = static_cast<DiInputModule*>(CreateInputModule());
    EXPECT_NE(module, nullptr);
    EXPECT_EQ(module->Init(&engineCore, RecordLine), 1);
    if (waitForLoop) {
        EXPECT_TRUE(WaitUntil([before] { return waitEntries.load() > before; }, 5000))
            << "worker never reached its wait";
    }
    return module;
}

void InputFixture::Step(const std::function<void()>& action)
{
    // Read before the action; a quick worker could otherwise re-enter its wait before the count is
    // taken, and Step would time out.
    int before = waitEntries.load();
    action();
    ASSERT_TRUE(WaitUntil([before] { return waitEntries.load() > before; }, 5000)) << "worker did not come back";
}

void InputFixture::Tick()
{
    Step([] { SetEvent(tickEvent); });
}

void InputFixture::TickOnly() { SetEvent(tickEvent); }

std::vector<ReadEvent> InputFixture::Drain()
{
    std::vector<ReadEvent> events;
    ReadEvent e;
    uint8_t scan, pressed;
    float time;
    while (module->GetKeyEvent(&e.ch, &scan, &pressed, &time, true)) {
        e.scan = scan;
        e.pressed = pressed;
        e.time = (int)time;
        events.push_back(e);
    }
    return events;
}

std::vector<std::string> InputFixture::LogLines()
{
    std::lock_guard<std::mutex> guard(logLock);
    return logLines;
}

int InputFixture::WaitCount() { return waitEntries.load(); }

bool InputFixture::WaitLogged(const std::string& text, int ms)
{
    return WaitUntil([&] { return CountLogged(text) > 0; }, ms);
}

int InputFixture::CountLogged(const std::string& text)
{
    int n = 0;
    for (const std::string& line : LogLines())
        n += line == text;
    return n;
}

// RecordFatal stores "file|expression", so an empty file name leaves '|' in front and substr(1)
// yields the expression.
std::string InputFixture::WaitFatal(int ms)
{
    std::string text;
    WaitUntil(
        [&] {
            std::lock_guard<std::mutex> guard(logLock);
            if (fatalReports.empty())
                return false;
            // The file name is empty; the worker made the report itself.
            EXPECT_EQ(1u, fatalReports.size());
            EXPECT_EQ('|', fatalReports[0][0]) << fatalReports[0];
            EXPECT_NE(GetCurrentThreadId(), fatalThread);
            text = fatalReports[0].substr(1);
            return true;
        },
        ms);
    return text;
}

// The handle is read from the module, so call this before Release; with ms = 0 it only polls.
bool InputFixture::WorkerEnded(int ms) { return WaitForSingleObject(module->m_threadH, ms) == WAIT_OBJECT_0; }
