// The input module on Wine's real DirectInput 8 under the test display:
// keys and mouse input sent to the process with SendInput reach the ring
// and the mouse getters. Keys are held 60 ms (a state read can miss a
// press released at once).
#include <gtest/gtest.h>

#include <stdio.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "enginecore.h"
#include "frametimer.h"
#include "input_local.h"
#include "logcapture.h"
#include "send_key.h"
#include "stringkvx.h"

namespace {

std::mutex logLock;
std::vector<std::string> logLines;

void RecordLine(const String& line)
{
    std::lock_guard<std::mutex> guard(logLock);
    logLines.push_back(line.text());
}

bool Logged(const std::string& text)
{
    std::lock_guard<std::mutex> guard(logLock);
    for (const std::string& line : logLines)
        if (line == text)
            return true;
    return false;
}

void Pump(DWORD ms)
{
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(1);
    } while (GetTickCount() - start < ms);
}

void SendMouse(LONG dx, LONG dy, DWORD flags)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = dx;
    input.mi.dy = dy;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(input));
}

class RealInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetInputSeams(nullptr);
        window = CreateWindowExA(0, "STATIC", "input display test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        for (int i = 0; i < 50 && GetForegroundWindow() != window; ++i) {
            SetForegroundWindow(window);
            SetFocus(window);
            Pump(20);
        }
        ASSERT_EQ(GetForegroundWindow(), window) << "the test window cannot take the foreground";
        savedWindow = engineCore.m_mainWnd;
        engineCore.m_mainWnd = reinterpret_cast<HWND__*>(window);
        savedTimer = engineCore.m_services.m_timer;
        engineCore.m_services.m_timer = &timer;
        module = static_cast<DiInputModule*>(CreateInputModule());
        ASSERT_EQ(module->Init(&engineCore, RecordLine), 1);
        for (int i = 0; i < 5000 && !module->m_directInput.load(); ++i)
            Pump(1);
        ASSERT_NE(module->m_directInput.load(), nullptr) << "set-up did not finish";
    }
    void TearDown() override
    {
        if (module)
            module->Release();
        engineCore.m_mainWnd = savedWindow;
        engineCore.m_services.m_timer = savedTimer;
        DestroyWindow(window);
    }

    HWND window = nullptr;
    HWND__* savedWindow = nullptr;
    FrameTimer timer;
    FrameTimer* savedTimer = nullptr;
    DiInputModule* module = nullptr;
};

TEST_F(RealInput, KeysAndMouseArrive)
{
    EXPECT_TRUE(Logged("Joystick not found"));
    EXPECT_FALSE(Logged("Di thread kbd acquisition failed, going on unacquired until the next activation"));
    const WORD kScanA = 0x1E;
    SendKey(kScanA, false);
    Pump(60);
    SendKey(kScanA, true);
    Pump(60);
    bool down = false, up = false;
    for (int i = 0; i < 2000 && !(down && up); ++i) {
        KeyChar ch;
        uint8_t scan, pressed;
        float time;
        while (module->GetKeyEvent(&ch, &scan, &pressed, &time, true)) {
            if (scan != kScanA)
                continue;
            EXPECT_EQ(ch, 'a');
            if (pressed)
                down = true;
            else if (down)
                up = true;
        }
        Pump(1);
    }
    EXPECT_TRUE(down);
    EXPECT_TRUE(up);

    module->Update();
    SendMouse(25, 10, MOUSEEVENTF_MOVE);
    SendMouse(0, 0, MOUSEEVENTF_LEFTDOWN);
    Pump(60);
    int dx = 0, button = 0;
    for (int i = 0; i < 2000 && !(dx && button); ++i) {
        module->Update();
        dx += module->GetMouseDX();
        button |= module->GetMouseButton(0);
        Pump(1);
    }
    SendMouse(0, 0, MOUSEEVENTF_LEFTUP);
    Pump(60);
    EXPECT_GT(dx, 0);
    EXPECT_EQ(button, 1);
}

}  // namespace

namespace {

// Release's joins and its wait for an abandoned worker's last call add up
// to about 3 s; the rest is room for a loaded machine. A Release that has
// not returned by then hangs.
const DWORD kReleaseBoundMs = 20000;
// A worker that Release gave up on was still asked to stop: it ends late.
const DWORD kLateEndMs = 30000;
const char kWorkerLeftRunning[] = "input: worker thread still running, input module left allocated";

DWORD WINAPI ReleaseOnce(void* module)
{
    static_cast<DiInputModule*>(module)->Release();
    return 0;
}

// Release ends the module's worker before it returns, within its bound:
// either the worker has ended by then, or Release said in the process log
// that it gave up on it, and that worker still ends soon after (it was
// asked to stop). A Release that hangs and a worker left running both
// fail the cycle, and the cycles stop at the first failure.
TEST_F(RealInput, HundredStartStopCyclesEndEveryWorker)
{
    LogCapture processLog("input_cycles_log.txt");
    module->Release();
    module = nullptr;
    int givenUp = 0;
    for (int i = 0; i < 100; ++i) {
        DiInputModule* m = static_cast<DiInputModule*>(CreateInputModule());
        ASSERT_EQ(m->Init(&engineCore, RecordLine), 1);
        // Every other cycle stops the worker while it is still setting up.
        for (int t = 0; i % 2 == 0 && t < 5000 && !m->m_directInput.load(); ++t)
            Pump(1);
        HANDLE worker = nullptr;
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), m->m_threadH, GetCurrentProcess(), &worker, 0, FALSE,
                                    DUPLICATE_SAME_ACCESS));
        size_t loggedBefore = processLog.ProcessLog().size();
        HANDLE releasing = CreateThread(nullptr, 0, ReleaseOnce, m, 0, nullptr);
        ASSERT_NE(releasing, nullptr);
        DWORD released = WaitForSingleObject(releasing, kReleaseBoundMs);
        CloseHandle(releasing);
        ASSERT_EQ(released, WAIT_OBJECT_0) << "cycle " << i << ": Release did not return within " << kReleaseBoundMs
                                           << " ms";
        bool ended = WaitForSingleObject(worker, 0) == WAIT_OBJECT_0;
        std::string logged = processLog.ProcessLog().substr(loggedBefore);
        bool saidSo = logged.find(kWorkerLeftRunning) != std::string::npos;
        if (!ended) {
            ASSERT_TRUE(saidSo) << "cycle " << i << ": Release returned while the worker ran, and logged: " << logged;
            ++givenUp;
            ASSERT_EQ(WaitForSingleObject(worker, kLateEndMs), WAIT_OBJECT_0)
                << "cycle " << i << ": the worker Release gave up on did not end within " << kLateEndMs << " ms";
        }
        CloseHandle(worker);
    }
    printf("Release gave up on %d of 100 workers that still ended later\n", givenUp);
    EXPECT_FALSE(Logged("Di thread kbd acquisition failed, leaving by command"));
}

}  // namespace
