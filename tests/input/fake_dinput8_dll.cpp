// A dinput8.dll for tests of the real program: the scripted DirectInput of
// the input tests behind the library's one export. The environment variable
// BRINE_FAKE_DINPUT_HOLD names one call of the script ("<device>.<method>",
// e.g. "mouse.SetCooperativeLevel") that is held until the program's window
// (class and title "Game") has gone, and then fails: a set-up step that was
// still running when the program quit, and that fails on the window that is
// no more. When the call comes to its hold, the library writes the file
// dinput8_held.txt into the current folder. Keys and mouse stay still.
#include <stdio.h>
#include <stdlib.h>

#include "fake_dinput8.h"

namespace {

const DWORD kHoldMs = 180000;  // the longest a call is held, and a watch lasts

HANDLE released = nullptr;

// Waits for the held call, notes it in the file, then watches the window
// and lets the call go (to its failure) once the window is gone.
DWORD WINAPI WatchWindow(void*)
{
    DWORD start = GetTickCount();
    while (fakeInput.blockedCalls.load() == 0 && GetTickCount() - start < kHoldMs)
        Sleep(10);
    if (FILE* f = fopen("dinput8_held.txt", "w")) {
        fputs("held\n", f);
        fclose(f);
    }
    HWND window = FindWindowA("Game", "Game");
    while (window && IsWindow(window) && GetTickCount() - start < kHoldMs)
        Sleep(10);
    SetEvent(released);
    return 0;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI
    DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, LPVOID* out, LPUNKNOWN outer)
{
    const char* held = getenv("BRINE_FAKE_DINPUT_HOLD");
    if (held && *held && !released) {
        released = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        fakeInput.gateMs = kHoldMs;
        fakeInput.Block(held, released);
        fakeInput.Fail(held);
        CloseHandle(CreateThread(nullptr, 0, WatchWindow, nullptr, 0, nullptr));
    }
    return FakeDirectInput8Create(instance, version, iid, out, outer);
}
