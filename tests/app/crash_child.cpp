// A program that starts an Application on the fake Direct3D 8 device inside
// a host window (or, with a second argument "own", in its own window with
// the input module) and then fails in the way its argument names: "main"
// (an access violation on the main thread), "thread" (one on a second
// thread), "breakpoint" (an exception the table does not name), "assert" (a
// failed engine assertion), "handover" (an assertion on a second thread,
// whose report the main loop's window runs) or "wake" (the main window gets
// the report wake-up with no report waiting and a stray parameter, and the
// program ends normally with exit code 0), or quits while the input
// module's set-up still runs: "quitsetup" (the quit event) and "closesetup"
// (WM_CLOSE, as the system's close box sends it), both on a fake
// DirectInput whose mouse cooperative level waits until the shutdown has
// begun and then fails; such a run ends as a quit does, with the main
// loop's result 1. "heldreport": an assertion on a second thread whose
// run-time report stays open (as a box nobody has closed yet) while the
// main thread logs, shuts down and deletes the Application; the report
// ends the process (exit code 3) once let go, and a main thread that
// cannot log within 30 s ends it with 4, a delete that does not wait for
// the report with 5. Its log is what the crash tests read. The run time's reports go to stderr and no crash dialog or
// debugger appears.
#include <windows.h>

#include <crtdbg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "application.h"
#include "appseams.h"
#include "coreservices.h"
#include "enginecore.h"
#include "fake_d3d8.h"
#include "fake_dinput8.h"
#include "inputseams.h"

namespace {

// The held set-up step of the quit modes: let go once the shutdown has
// begun (the window is gone by then), then waited for until the worker has
// cleaned up after it.
HANDLE heldStep = nullptr;

void LetHeldStepFail()
{
    if (!heldStep)
        return;
    if (fakeInput.blockedCalls.load() != 1) {
        fprintf(stderr, "crash_child: the input set-up never came to its held step\n");
        TerminateProcess(GetCurrentProcess(), 4);
    }
    SetEvent(heldStep);
    for (int waited = 0; fakeInput.Script(FAKE_MOUSE).releases.load() == 0 && waited < 20000; waited += 10)
        Sleep(10);
}

class CrashApp : public Application
{
public:
    bool OnInit() override { return true; }
    void OnShutdown() override { LetHeldStepFail(); }
    void Render() override {}
    void Update() override {}
    void OnPollInput() override {}
    int OnMessage(const Event*) override { return 0; }
};

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateHost()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "CrashHost";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "CrashHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, wc.hInstance,
                           nullptr);
}

volatile uintptr_t faultAddress = 0x10;

__attribute__((noinline)) void Fault() { *(volatile int*)faultAddress = 1; }

DWORD WINAPI FaultingThread(void*)
{
    Fault();
    return 0;
}

DWORD WINAPI AssertingThread(void*)
{
    coreServices->Assert("engine\\worker.cpp", "worker lost its device");
    return 0;
}

// The run time's report held open until reportClosed (60 s at most).
HANDLE reportShown = nullptr, reportClosed = nullptr;

void HeldReport(const char*, const char*, unsigned)
{
    SetEvent(reportShown);
    WaitForSingleObject(reportClosed, 60000);
}

struct Deadline
{
    HANDLE met;
    DWORD ms;
    const char* what;
};

// Ends the process with 4 when the deadline's event is not set in time.
DWORD WINAPI WatchDeadline(void* context)
{
    const Deadline* deadline = (const Deadline*)context;
    if (WaitForSingleObject(deadline->met, deadline->ms) == WAIT_OBJECT_0)
        return 0;
    fprintf(stderr, "crash_child: %s\n", deadline->what);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 4);
    return 0;
}

// Lets the held report go after the Application's delete has had 2 s to
// return, which it must not do while the report runs (a delete that
// returns ends the process with 5 first).
DWORD WINAPI CloseReportLater(void*)
{
    Sleep(2000);
    SetEvent(reportClosed);
    return 0;
}

int HoldReportOpen(Application* app)
{
    reportShown = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    reportClosed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetAssertReportFunction(HeldReport);
    CloseHandle(CreateThread(nullptr, 0, AssertingThread, nullptr, 0, nullptr));
    if (WaitForSingleObject(reportShown, 30000) != WAIT_OBJECT_0) {
        fprintf(stderr, "crash_child: the report was not shown within 30 s\n");
        return 4;
    }
    static Deadline logged = {CreateEventA(nullptr, TRUE, FALSE, nullptr), 30000,
                              "the main thread could not log and shut down within 30 s while the report was shown"};
    CloseHandle(CreateThread(nullptr, 0, WatchDeadline, &logged, 0, nullptr));
    app->Log("the main thread logs while the report is shown");
    app->Shutdown();
    SetEvent(logged.met);
    CloseHandle(CreateThread(nullptr, 0, CloseReportLater, nullptr, 0, nullptr));
    delete app;
    fprintf(stderr, "crash_child: the Application went away while its report was shown\n");
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 5);
    return 5;
}

// Runs the Application's message pump for at most ms milliseconds.
void PumpFor(Application* app, DWORD ms)
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        if (!app->PumpMessages())
            return;
    }
}

// The Application's filter writes the report; the system's own handling
// that would follow (a debugger under Wine) is cut short here.
LONG WINAPI ReportAndEnd(EXCEPTION_POINTERS* info)
{
    Application::ExceptionFilter(info);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

DWORD SystemWait(DWORD count, const HANDLE* handles, DWORD timeoutMs)
{
    return WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
}

void SystemSleep(DWORD ms) { Sleep(ms); }

}  // namespace

int main(int argc, char** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    _set_error_mode(_OUT_TO_STDERR);
    const char* mode = argc > 1 ? argv[1] : "";
    FakeSetup setup;
    InstallFakeD3D8(&setup);
    bool own = argc > 2 && !strcmp(argv[2], "own");
    bool quitDuringSetUp = !strcmp(mode, "quitsetup") || !strcmp(mode, "closesetup");
    if (quitDuringSetUp) {
        heldStep = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        fakeInput.Block("mouse.SetCooperativeLevel", heldStep);
        fakeInput.Fail("mouse.SetCooperativeLevel");
        static const InputSeams seams = {FakeDirectInput8Create, SystemWait, SystemSleep};
        SetInputSeams(&seams);
    }
    HWND host = own ? nullptr : CreateHost();
    CrashApp* app = new CrashApp;
    if (!app->Init(GetModuleHandleA(nullptr), nullptr, "data\\config.cfg", host, "log.txt")) {
        fprintf(stderr, "crash_child: start-up failed\n");
        return 2;
    }
    if ((LPTOP_LEVEL_EXCEPTION_FILTER)Application::ExceptionFilter != SetUnhandledExceptionFilter(ReportAndEnd)) {
        fprintf(stderr, "crash_child: the Application's filter was not installed\n");
        return 2;
    }
    if (quitDuringSetUp) {
        for (int waited = 0; fakeInput.blockedCalls.load() == 0 && waited < 20000; waited += 10)
            Sleep(10);
        if (!strcmp(mode, "quitsetup"))
            app->PostEvent(EVENT_QUIT);
        else
            PostMessageA((HWND)engineCore.m_mainWnd, WM_CLOSE, 0, 0);
        int result = app->Run();
        app->Shutdown();
        delete app;
        return result;
    }
    if (!strcmp(mode, "main")) {
        Fault();
    } else if (!strcmp(mode, "thread")) {
        HANDLE thread = CreateThread(nullptr, 0, FaultingThread, nullptr, 0, nullptr);
        WaitForSingleObject(thread, 30000);
    } else if (!strcmp(mode, "breakpoint")) {
        RaiseException(EXCEPTION_BREAKPOINT, 0, 0, nullptr);
    } else if (!strcmp(mode, "assert")) {
        coreServices->Assert("engine\\sample.cpp", "count > 0");
    } else if (!strcmp(mode, "handover")) {
        HANDLE thread = CreateThread(nullptr, 0, AssertingThread, nullptr, 0, nullptr);
        WaitForSingleObject(thread, 30000);
        PumpFor(app, 30000);
    } else if (!strcmp(mode, "heldreport")) {
        return HoldReportOpen(app);
    } else if (!strcmp(mode, "wake")) {
        // The message is dispatched by the next pump, on this thread.
        PostMessageA((HWND)engineCore.m_mainWnd, REPORT_WAKE_MESSAGE, 0x10, 0x10);
        app->PumpMessages();
        app->Shutdown();
        delete app;
        return 0;
    }
    fprintf(stderr, "crash_child: still running after \"%s\"\n", mode);
    app->Shutdown();
    delete app;
    return 1;
}
