// A key press or release sent as the keyboard's own scan code, for the tests
// and benchmarks that drive the input module through the desktop (it goes
// to the foreground window).
#pragma once

#include <windows.h>

inline void SendKey(WORD scan, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = scan;
    input.ki.wVk = (WORD)MapVirtualKeyA(scan, MAPVK_VSC_TO_VK);
    input.ki.dwFlags = KEYEVENTF_SCANCODE | (up ? KEYEVENTF_KEYUP : 0);
    SendInput(1, &input, sizeof(input));
}
