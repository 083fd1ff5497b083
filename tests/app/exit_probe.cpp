// A program that ends the way the game does and then crashes after its log
// closed. Its WinMain follows the game's: the last-chance filter first, an
// Application (on the fake Direct3D 8 device, in a host window) built as a
// local object, its start-up, its shutdown (which writes "Log end"), the
// main loop's result 1 as after a quit. Its first argument says what comes
// after "Log end":
//   quit        nothing: it ends with exit code 1;
//   destructor  a crash in the destructor of the Application's subclass,
//               where the Game's destructor runs;
//   static      a crash in a static object's destructor, after WinMain;
//   thread      a crash on a thread that outlived the shutdown;
//   linger      no crash: it stays (120 s at most) until the test kills it,
//               as Wine's server kills a process whose exit is slow.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "application.h"
#include "fake_d3d8.h"
#include "lastchancefilter.h"

namespace {

char mode[32];

bool ModeIs(const char* name) { return strcmp(mode, name) == 0; }

volatile uintptr_t faultAddress = 0x10;

__attribute__((noinline)) void Fault() { *(volatile int*)faultAddress = 1; }

DWORD WINAPI FaultingThread(void*)
{
    Fault();
    return 0;
}

class ProbeApp : public Application
{
public:
    ~ProbeApp() override
    {
        if (ModeIs("destructor"))
            Fault();
    }
    bool OnInit() override { return true; }
    void OnShutdown() override {}
    void Render() override {}
    void Update() override {}
    void OnPollInput() override {}
    int OnMessage(const Event*) override { return 0; }
};

struct StaticProbe
{
    ~StaticProbe()
    {
        if (ModeIs("static"))
            Fault();
    }
} staticProbe;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateHost(HINSTANCE instance)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = instance;
    wc.lpszClassName = "ExitProbeHost";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "ExitProbeHost", "exit probe", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                           instance, nullptr);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    sscanf(commandLine, "%31s", mode);
    InstallLastChanceFilter();
    FakeSetup setup;
    InstallFakeD3D8(&setup);
    int result = 2;
    {
        ProbeApp app;
        if (!app.Init(instance, nullptr, "data\\config.cfg", CreateHost(instance), "log.txt"))
            return 2;
        result = 1;
        app.Shutdown();
        if (ModeIs("thread")) {
            HANDLE thread = CreateThread(nullptr, 0, FaultingThread, nullptr, 0, nullptr);
            WaitForSingleObject(thread, 30000);
        }
    }
    if (ModeIs("linger"))
        Sleep(120000);
    return result;
}
