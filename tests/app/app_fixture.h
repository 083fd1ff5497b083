// Shared set-up of the Application tests: a recording Application subclass,
// a scripted sound library, a fresh working folder per test with its
// data\config.cfg, the fake Direct3D 8 device and an external host window.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "application.h"
#include "appseams.h"
#include "fake_d3d8.h"

class TestApp : public Application
{
public:
    bool initResult = true;
    int exitAfterUpdates = 0;  // > 0: ExitLoop at that Update
    std::vector<std::string> calls;
    std::vector<Event> events;    // every event given to OnEvent
    std::vector<Event> messages;  // what reached the station's message slot

    bool OnInit() override;
    void OnShutdown() override { calls.push_back("OnShutdown"); }
    void Render() override { calls.push_back("Render"); }
    void Update() override;
    void OnPollInput() override { calls.push_back("OnPollInput"); }
    int OnMessage(const Event* e) override
    {
        messages.push_back(*e);
        return 1;
    }
    int OnEvent(const Event* e) override
    {
        events.push_back(*e);
        return Application::OnEvent(e);
    }
    void SetInput(InputModule* input) { m_input = input; }
    void SetTimerFrame(uint32_t frame) { m_timer.m_frameCount = frame; }
    // The frame timer reads clock from now on (it holds no resources).
    void UseClock(FrameTimer::Clock clock)
    {
        m_timer.~FrameTimer();
        new (&m_timer) FrameTimer(clock);
    }
    int Count(const std::string& call) const;
};

// The sound library as a script: answers and a record of the calls.
struct SoundScript
{
    uint32_t version = 0x60001;
    std::vector<int> initResults;  // consumed front first; empty: success
    SoundInfo info = {};
    std::vector<std::string> calls;
};
extern SoundScript soundScript;
extern const SoundApi RECORDING_SOUND;

// CPUID answers for the processor checks.
struct CpuScript
{
    bool mmx = true;
    bool tsc = true;
};
extern CpuScript cpuScript;
void ScriptedCpuid(unsigned leaf, unsigned regs[4]);

// The lines of a log file without their time stamps; an embedded line break
// gives a line of its own.
std::vector<std::string> ReadLog(const char* name);
// The log lines without the render device's ("d3d: ") and the input
// module's ("input: ") lines.
std::vector<std::string> AppLines(const std::vector<std::string>& lines);
bool HasLine(const std::vector<std::string>& lines, const std::string& prefix);
void WriteWhole(const char* name, const std::string& text);
bool FileExists(const char* name);
// A top-level window with a client area of width x height.
HWND CreateHostWindow(int width, int height);

// A fresh folder holding data\config.cfg, the fakes installed, a host
// window and an Application that is constructed but not initialised.
class AppTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Init with the host window (external) or with none; true when it worked.
    bool Start(bool external = true);
    // Shutdown (only after a good start) and the lines of its log.
    std::vector<std::string> Stop();

    FakeSetup setup;
    TestApp* app = nullptr;
    HWND host = nullptr;
    bool started = false;
    std::string folder;
    char previousFolder[MAX_PATH] = {};
};
