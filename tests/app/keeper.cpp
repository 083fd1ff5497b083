// Keeps one hidden window open in the Wine session while a test starts and
// ends windowed programs, so that Wine's desktop process stays up between
// them (without it, a window opened after the last one closed waits for a
// system service). Ends when the file named by its argument exists, or
// after 300 s.
#include <windows.h>

int main(int argc, char** argv)
{
    const char* stopFile = argc > 1 ? argv[1] : "keeper.stop";
    HWND window = CreateWindowExA(0, "STATIC", "keeper", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    for (int i = 0; i < 6000 && GetFileAttributesA(stopFile) == INVALID_FILE_ATTRIBUTES; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(50);
    }
    DestroyWindow(window);
    return 0;
}
