// The DirectInput 8 input module and its worker thread. The module object
// is shared by the main thread (every interface operation) and the worker
// (InputThreadProc), which owns the DirectInput objects.
#pragma once

#ifndef DIRECTINPUT_VERSION
#define DIRECTINPUT_VERSION 0x0800
#endif
#include <windows.h>
#include <dinput.h>

#include <atomic>

#include "coreservices.h"
#include "inputmodule.h"
#include "inputseams.h"

const int kKeyEventCount = 4096;
const int kMaxAxisValue = 1000;

class DiInputModule : public InputModule
{
public:
    DiInputModule();

    void Release() override;
    int Init(EngineCore* cfg, LogCallback log) override;
    void Update() override;
    void SetKeyRepeat(int ms) override;
    void ClearKeyEvents() override;
    bool GetKeyEvent(KeyChar* out, uint8_t* scan, uint8_t* pressed, float* time, bool remove) override;
    int GetMouseDX() override;
    int GetMouseDY() override;
    int GetMouseWheel() override;
    int GetMouseButton(int i) override;
    int GetJoyX() override { return m_joyAxes[0]; }
    int GetJoyY() override { return m_joyAxes[1]; }
    int GetJoyZ() override { return m_joyAxes[2]; }
    int GetJoyRx() override { return m_joyAxes[3]; }
    int GetJoyRy() override { return m_joyAxes[4]; }
    int GetJoyRz() override { return m_joyAxes[5]; }
    int GetJoyButton(int i) override;
    int GetJoySlider(int i) override;
    int GetJoyPov(int i) override;
    int SetActive(int active) override;
    void KeyName(char* out, int scanCode) override;
    void Quit() override;

    // Worker-side operations.
    uint8_t IsKeyDown(int scan);
    void PushKeyEvent(const KeyEvent& event);
    void StoreKeyState(const uint8_t state[256]);
    void AddMouse(const DIMOUSESTATE2& state);
    // One line through the LogCallback (nothing without one).
    void Log(const char* text);
    void LogF(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // A fatal worker error: goes to the assertion hook of cfg's services
    // with an empty file name; the worker ends after it returns.
    void ReportFatal(const char* expression);
    int32_t Now();
    // After a give-up: no call leaves the module any more, and one that is
    // on its way out has returned (bounded wait).
    void Abandon();

    HWND m_mainWnd;
    uint8_t m_keyState[256];
    int32_t m_mouseDelta[3];
    int32_t m_mouseLast[3];
    int32_t m_mouseAccum[3];
    uint32_t m_mouseButtons;
    int32_t m_joyAxes[6];
    uint32_t m_joyButtons;
    int32_t m_joySliders[2];
    int32_t m_joyPovs[4];
    std::atomic<int> m_active;
    HANDLE m_keyStateMutex;
    HANDLE m_keyEventMutex;
    HANDLE m_mouseMutex;
    // Stored once by the worker when its set-up is complete; released by
    // Release after the worker has ended.
    std::atomic<IDirectInput8A*> m_directInput;
    std::atomic<IDirectInputDevice8A*> m_joystick;
    KeyEvent* m_keyEvents;
    int m_keyEventWrite;
    int m_keyEventRead;
    std::atomic<int> m_keyRepeat;

    EngineCore* m_cfg;
    LogCallback m_log;
    HANDLE m_eventShutdown;
    HANDLE m_eventActivate;
    HANDLE m_threadH;
    InputSeams m_seams;
    CoreServices* m_heap;  // the table that allocated the module and its ring
    // Set by Quit and by Release's stop request: from then on a failure of
    // the worker is part of its leaving, never a fatal report.
    std::atomic<bool> m_stopping;
    // The worker's calls out of the module (its log lines, its fatal
    // reports, its clock) run inside m_outward and only while m_abandoned
    // is clear. Release sets it when it gives up on the worker and leaves
    // the module allocated: the program may then be past WinMain, with the
    // static objects behind the log and the core services going away, and
    // the worker must reach none of them. Kept for as long as the module.
    CRITICAL_SECTION m_outward;
    std::atomic<bool> m_abandoned;

private:
    ~DiInputModule() override { DeleteCriticalSection(&m_outward); }
    void ReleaseJoystick();
    bool ReadJoystick(IDirectInputDevice8A* joy);
    void CloseHandles();
};

DWORD WINAPI InputThreadProc(void* module);

// Holds a Win32 mutex for one scope.
class MutexLock
{
public:
    explicit MutexLock(HANDLE mutex) : m_mutex(mutex) { WaitForSingleObject(m_mutex, INFINITE); }
    ~MutexLock() { ReleaseMutex(m_mutex); }

private:
    HANDLE m_mutex;
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
};
