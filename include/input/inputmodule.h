// The input module: keyboard, mouse and the first game controller, read
// through DirectInput 8 and handed to the Application.
//
// Rules of the interface:
// - One instance per process, made by CreateInputModule (memory from
//   CoreServices::Alloc) and ended by Release. Init starts a worker thread
//   that owns every DirectInput object; device failures are not reported by
//   Init but by the worker (see the fatal errors below and the log).
// - Keys are DirectInput scan codes (0..255). A key event carries a KeyCode
//   (scan code + the modifier flags held when it was made); GetKeyEvent
//   hands out the KeyChar of that code.
// - The key-event ring holds at most 4095 events; when it is full a new
//   event is dropped without a message.
// - Only one key auto-repeats: the last one pressed, every SetKeyRepeat
//   milliseconds (200 by default, 100..1000).
// - Mouse and controller getters return what the last Update left. Mouse
//   values are raw DirectInput units; controller axes are -1000..1000.
// - An out-of-range index given to a getter returns 0.
// - No DirectInput type crosses this header.
#pragma once

#include <stdint.h>

#include "logcallback.h"
#include "refinterface.h"

class EngineCore;

// Modifier flags: bits 8-15 of a KeyCode and the high byte of a KeyChar.
const unsigned KEYMOD_RWIN = 0x100;     // right Windows key (220)
const unsigned KEYMOD_LWIN = 0x200;     // left Windows key (219)
const unsigned KEYMOD_RALT = 0x400;     // right Alt (184)
const unsigned KEYMOD_LALT = 0x800;     // left Alt (56)
const unsigned KEYMOD_RSHIFT = 0x1000;  // right Shift (54)
const unsigned KEYMOD_LSHIFT = 0x2000;  // left Shift (42)
const unsigned KEYMOD_RCTRL = 0x4000;   // right Ctrl (157)
const unsigned KEYMOD_LCTRL = 0x8000;   // left Ctrl (29)

// Bits 0-7 the scan code, bits 8-15 the modifier flags.
typedef uint16_t KeyCode;
// High byte the modifier flags; low byte the KeyMap entry of the scan code,
// or its ShiftKeyMap entry while either Shift flag is set.
typedef uint16_t KeyChar;

// One ring entry.
struct KeyEvent
{
    uint32_t code;    // a KeyCode in the low 16 bits
    int32_t time;     // FrameTimer::Now at the keyboard read, in ms
    int32_t pressed;  // 1 press or auto-repeat, 0 release
};
static_assert(sizeof(KeyEvent) == 12, "KeyEvent is three 32-bit words");

// Entries: 0 no character, 1..32 a special-key id (32 is also the space
// character), 33..126 a printable ASCII character. US layout.
extern const uint8_t KeyMap[256];
extern const uint8_t ShiftKeyMap[256];
// The display texts of the special-key ids 0..32 ("" for 0, "esc", ...).
extern const char* const KeyNames[33];

// The KeyChar of a KeyCode.
KeyChar KeyCharOf(KeyCode code);

// Fatal errors of the worker thread (set-up and read failures) go to the
// assertion hook of cfg's CoreServices, on the worker thread, with an empty
// file name and a static text as the expression (e.g. "Sick shit"); when
// the hook returns, the worker ends and the module delivers nothing more.
// A hook that hands the report to another thread must not wait for it.
// A set-up step or a read that fails after Quit or Release asked the worker
// to stop is not reported: the worker leaves as on the stop request. Once
// Release has given up on a worker that does not end, that worker calls
// neither the LogCallback nor cfg's services any more.

class InputModule : public RefInterface
{
public:
    // Lifetime (Release, AddRef and Query come first, from RefInterface).
    // At count 0: stops the worker (bounded wait), closes the handles and
    // frees the module. If the worker does not end, the module, its ring and
    // its locks stay allocated and one log line says so. A worker still in
    // its device set-up sees the stop request between the set-up steps and
    // leaves without the remaining ones.
    void Release() override = 0;

    // Asserts that cfg->m_mainWnd is a window, stores cfg and log and starts
    // the worker thread; 1 on success, 0 when an assertion hook returned.
    virtual int Init(EngineCore* cfg, LogCallback log) = 0;
    // Once per main-loop pass: mouse deltas since the last Update and the
    // controller's state (kept from the last good read when it fails).
    virtual void Update() = 0;
    // Clamped to 100..1000 ms; used from the next press or repeat on.
    virtual void SetKeyRepeat(int ms) = 0;
    // Discards every queued key event.
    virtual void ClearKeyEvents() = 0;
    // The oldest key event: false (outputs untouched) when none is queued.
    // remove false peeks. time is in ms of the frame timer.
    virtual bool GetKeyEvent(KeyChar* out, uint8_t* scan, uint8_t* pressed, float* time, bool remove) = 0;
    virtual int GetMouseDX() = 0;
    virtual int GetMouseDY() = 0;
    virtual int GetMouseWheel() = 0;
    // 1 while button i (0..7) is down; 0 otherwise.
    virtual int GetMouseButton(int i) = 0;
    virtual int GetJoyX() = 0;
    virtual int GetJoyY() = 0;
    virtual int GetJoyZ() = 0;
    virtual int GetJoyRx() = 0;
    virtual int GetJoyRy() = 0;
    virtual int GetJoyRz() = 0;
    // 1 while controller button i (0..31) is down; 0 otherwise.
    virtual int GetJoyButton(int i) = 0;
    // Slider i (0..1) and hat i (0..3) as DirectInput reports them; 0 for
    // any other index.
    virtual int GetJoySlider(int i) = 0;
    virtual int GetJoyPov(int i) = 0;
    // Window activation: the worker acquires (1) or unacquires (0) the
    // devices. Returns 1.
    virtual int SetActive(int active) = 0;
    // The key's display name from the unshifted table ("" for an unmapped
    // key). out must hold at least 8 bytes; no more are written.
    virtual void KeyName(char* out, int scanCode) = 0;
    // The program is quitting and its window is about to go: the worker
    // stops now (Release still ends the module). A set-up step or a read
    // that fails from here on is part of leaving and is not reported.
    virtual void Quit() = 0;

protected:
    ~InputModule() override {}
};

// A new module with reference count 1; null when memory runs out.
InputModule* CreateInputModule();
