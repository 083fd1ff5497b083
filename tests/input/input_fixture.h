// The input module on the fake DirectInput 8, its worker driven step by
// step: the wait seam counts every entry into the wait and returns the
// repeat timeout only when the test ticks, advancing the fake clock by the
// timeout the worker asked for. Step() signals something and returns once
// the worker is back in its wait, so each scenario runs deterministically.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "enginecore.h"
#include "fake_dinput8.h"
#include "frametimer.h"
#include "input_local.h"

struct ReadEvent
{
    KeyChar ch;
    int scan;
    int pressed;
    int time;
};

extern std::atomic<uint32_t> fakeNow;
extern std::atomic<DWORD> lastTimeout;
extern std::atomic<int> sleepCalls;

class InputFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates and starts the module; waits until the worker is in its loop
    // (or, with waitForLoop false, only until Init returned).
    DiInputModule* Start(bool waitForLoop = true);
    // Runs action and waits until the worker has handled it.
    void Step(const std::function<void()>& action);
    void Keys(const std::vector<int>& down)
    {
        Step([&] { fakeInput.SetKeys(down); });
    }
    void Tick();
    // Ticks without waiting for the worker to come back.
    void TickOnly();
    std::vector<ReadEvent> Drain();
    // Waits (bounded) for a log line equal to text.
    bool WaitLogged(const std::string& text, int ms = 5000);
    int CountLogged(const std::string& text);
    // Waits (bounded) for the worker's fatal report at the assertion hook
    // of the module's services; its expression, "" when none came.
    std::string WaitFatal(int ms = 5000);
    // Waits (bounded) for the worker thread to end.
    bool WorkerEnded(int ms = 5000);

    static std::vector<std::string> LogLines();
    // How often the worker has entered its wait (0: never reached its loop).
    static int WaitCount();

    DiInputModule* module = nullptr;
    HWND window = nullptr;
    FrameTimer* timer = nullptr;
    FrameTimer* savedTimer = nullptr;
    HWND__* savedWindow = nullptr;
    void (*savedAssert)(const String&, const String&) = nullptr;
};
