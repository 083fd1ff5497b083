// A scripted DirectInput 8 for the input module's tests: one DirectInput
// object whose keyboard, mouse and (optional) controller return what the
// test scripts, count what the module calls, and fail named calls on
// request. It plugs into the module's DirectInput8Create seam.
#pragma once

#ifndef DIRECTINPUT_VERSION
#define DIRECTINPUT_VERSION 0x0800
#endif
#include <windows.h>
#include <dinput.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

enum FakeKind
{
    FAKE_KEYBOARD = 0,
    FAKE_MOUSE = 1,
    FAKE_JOYSTICK = 2,
};

struct FakeDeviceScript
{
    // Acquire fails this many more times (-1: always).
    int acquireFailures = 0;
    // Results GetDeviceState returns, one per call, before it succeeds.
    std::deque<HRESULT> readErrors;
    // Poll fails while set.
    bool pollFails = false;
    // Unacquire blocks on this event (up to 10 s) while it is set.
    HANDLE unacquireGate = nullptr;
    std::atomic<int> creates{0};
    std::atomic<int> acquires{0};
    std::atomic<int> unacquires{0};
    std::atomic<int> releases{0};
    std::atomic<int> reads{0};
    HANDLE notify = nullptr;
};

class FakeDirectInput
{
public:
    // Back to a keyboard and a mouse with nothing down and no controller.
    void Reset();

    // A call named "<device>.<method>" ("keyboard.SetDataFormat",
    // "joystick.GetCapabilities", "create" for the factory) fails.
    void Fail(const std::string& call) { m_failures[call] = true; }
    bool Fails(const std::string& call) const;
    // The named call (the names of Fail, "enum" for the controller scan)
    // first waits for gate, up to gateMs (20 s unless changed): a set-up
    // step that takes long. Set before Start; the gate stays the test's.
    void Block(const std::string& call, HANDLE gate) { m_gates[call] = gate; }
    DWORD gateMs = 20000;
    std::atomic<int> blockedCalls{0};  // calls that have come to their gate
    // What each faked call does first.
    void Pass(const std::string& call);

    // The keyboard's state is the given keys down; its notification event
    // is signalled when notify is set.
    void SetKeys(const std::vector<int>& down, bool notify = true);
    // Key changes (scan, down) that come between two reads: each goes into
    // the state and, as DirectInput buffers it, into the keyboard's records
    // that GetDeviceData returns (while there is room); then one
    // notification.
    void ChangeKeys(const std::vector<std::pair<int, bool>>& changes);
    void MoveMouse(int dx, int dy, int dz, uint8_t buttons);

    FakeDeviceScript& Script(FakeKind kind) { return m_scripts[kind]; }

    // The controller: attached, its axis objects (GUIDs of the axis kinds
    // plus sliders and hats) and its state.
    bool joystickAttached = false;
    std::vector<const GUID*> joystickObjects;
    DIJOYSTATE2 joystickState = {};
    // Ranges the module set through DIPROP_RANGE.
    std::vector<std::pair<LONG, LONG>> ranges;
    DWORD keyboardBufferSize = 0;
    DWORD cooperativeFlags = 0;
    std::atomic<int> enumerations{0};  // controller scans

    std::mutex lock;  // guards the states and the script queues
    uint8_t keys[256] = {};
    std::deque<DIDEVICEOBJECTDATA> keyRecords;
    DWORD keySequence = 0;
    // The records the keyboard's buffer holds; ChangeKeys loses those that
    // find it full (the newest go) and the next
    // GetDeviceData returns DI_BUFFEROVERFLOW with the records kept.
    size_t keyRecordRoom = 1023;
    bool keyRecordsLost = false;
    DIMOUSESTATE2 mouse = {};
    // Runs once, at the start of the keyboard's next state read (changes
    // that come while the module reads the state, after its buffer read).
    std::function<void()> beforeKeyboardState;

private:
    std::map<std::string, bool> m_failures;
    std::map<std::string, HANDLE> m_gates;
    FakeDeviceScript m_scripts[3];
};

extern FakeDirectInput fakeInput;

// The DirectInput8Create seam: a new fake DirectInput object.
HRESULT WINAPI FakeDirectInput8Create(HINSTANCE, DWORD version, REFIID, LPVOID* out, LPUNKNOWN);
