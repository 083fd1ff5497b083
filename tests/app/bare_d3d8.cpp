// The floor of start-up time: a program that only opens a 640 x 480 window,
// creates a windowed Direct3D 8 device, clears and presents once. It prints
// the milliseconds from process start to that first Present.
#include <windows.h>

#include <d3d8.h>
#include <stdio.h>

#include "test_window.h"

namespace {

// Both times are system times in units of 100 nanoseconds, so 10000 of them make a millisecond: a
// difference of 1250000 gives 125.
unsigned long long MillisecondsSinceStart()
{
    FILETIME created, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER a, b;
    a.LowPart = created.dwLowDateTime;
    a.HighPart = created.dwHighDateTime;
    b.LowPart = now.dwLowDateTime;
    b.HighPart = now.dwHighDateTime;
    // The subtraction is unsigned; if the clock was set back after the start it would wrap to a
    // huge number, so 0 is returned instead.
    return b.QuadPart > a.QuadPart ? (b.QuadPart - a.QuadPart) / 10000 : 0;
}

}  // namespace

int main()
{
    HWND window = MakeTestWindow("Bare", "Bare", 640, 480);
    HMODULE dll = LoadLibraryA("d3d8.dll");
    typedef IDirect3D8*(WINAPI * Create)(UINT);
    // The library is loaded at run time, so a machine without it gets the message below rather
    // than a failure to start.
    Create create = dll ? (Create)(void*)GetProcAddress(dll, "Direct3DCreate8") : nullptr;
    IDirect3D8* d3d = create ? create(D3D_SDK_VERSION) : nullptr;
    if (!window || !d3d) {
        fprintf(stderr, "bare_d3d8: no window or no Direct3D 8\n");
        return 1;
    }
    D3DDISPLAYMODE mode;
    d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    D3DPRESENT_PARAMETERS pp = {};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // A windowed back buffer takes the format of the current desktop mode. Its size stays zero,
    // which makes Direct3D use the window's client area.
    pp.BackBufferFormat = mode.Format;
    // The Clear below also names the depth buffer and would fail without one.
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    IDirect3DDevice8* device = nullptr;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                 &device))) {
        fprintf(stderr, "bare_d3d8: CreateDevice failed\n");
        return 1;
    }
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF103050, 1.0f, 0);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    // Measured right after Present and before any release, so that tearing down does not count.
    printf("%llu\n", MillisecondsSinceStart());
    fflush(stdout);
    // The device goes before the Direct3D object that created it, and the window it draws to goes
    // last.
    device->Release();
    d3d->Release();
    DestroyWindow(window);
    return 0;
}
