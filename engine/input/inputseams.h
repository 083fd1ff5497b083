// The points where tests replace what the input module takes from the
// system: the DirectInput 8 factory, the worker's wait and its sleeps.
// The module copies the seams at Init, so a change reaches the next Init.
#pragma once

#include <windows.h>

typedef HRESULT(WINAPI* DirectInputCreateFunction)(HINSTANCE, DWORD, REFIID, LPVOID*, LPUNKNOWN);
// WaitForMultipleObjects with bWaitAll FALSE.
typedef DWORD (*InputWaitFunction)(DWORD count, const HANDLE* handles, DWORD timeoutMs);
typedef void (*InputSleepFunction)(DWORD ms);

struct InputSeams
{
    DirectInputCreateFunction create;
    InputWaitFunction wait;
    InputSleepFunction sleep;
};

// The seams of the next Init; null restores the system's functions.
void SetInputSeams(const InputSeams* seams);
