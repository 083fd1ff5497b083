// The input module's main-thread side: construction, Init, the per-pass
// Update, the key-event ring and the getters, and Release.
#include "input_local.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "enginecore.h"
#include "frametimer.h"
#include "logfile.h"
#include "stringkvx.h"

namespace {

// Release's bounded joins: the first as the Application has always waited,
// the second before the module is given up as still in use.
const DWORD kJoinMs = 1000;
const DWORD kSecondJoinMs = 1000;
const int kJoyAcquireTries = 11;
// How long an abandoning Release waits for a worker's call that is already
// on its way out of the module.
const int kOutwardWaitMs = 1000;

// Adapts WaitForMultipleObjects to the plain signature of InputWaitFunction, with bWaitAll fixed
// to FALSE.
DWORD SystemWait(DWORD count, const HANDLE* handles, DWORD timeoutMs)
{
    return WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
}

void SystemSleep(DWORD ms) { Sleep(ms); }

InputSeams SystemSeams()
{
    InputSeams seams = {DirectInput8Create, SystemWait, SystemSleep};
    return seams;
}

InputSeams nextSeams = SystemSeams();

int NextIndex(int i) { return i + 1 == kKeyEventCount ? 0 : i + 1; }

}  // namespace

void SetInputSeams(const InputSeams* seams) { nextSeams = seams ? *seams : SystemSeams(); }

InputModule* CreateInputModule()
{
    void* block = coreServices->Alloc(sizeof(DiInputModule));
    if (!block)
        return nullptr;
    // Placement new, since the memory comes from the CoreServices table; Release pairs it with an
    // explicit destructor call and Free.
    DiInputModule* module = new (block) DiInputModule();
    if (!module->m_keyEvents) {
        module->Release();
        return nullptr;
    }
    return module;
}

// Starts no thread and makes no events or mutexes; that waits for Init. m_heap keeps the table in
// use now, because Init redirects coreServices and the memory must go back to the table that gave
// it.
DiInputModule::DiInputModule()
    : m_mainWnd(nullptr), m_mouseButtons(0), m_joyButtons(0), m_active(1), m_keyStateMutex(nullptr),
      m_keyEventMutex(nullptr), m_mouseMutex(nullptr), m_directInput(nullptr), m_joystick(nullptr),
      m_keyEvents(nullptr), m_keyEventWrite(0), m_keyEventRead(0), m_keyRepeat(200), m_cfg(nullptr), m_log(nullptr),
      m_eventShutdown(nullptr), m_eventActivate(nullptr), m_threadH(nullptr), m_seams(nextSeams), m_heap(coreServices),
      m_stopping(false), m_abandoned(false)
{
    InitializeCriticalSection(&m_outward);
    memset(m_keyState, 0, sizeof(m_keyState));
    memset(m_mouseDelta, 0, sizeof(m_mouseDelta));
    memset(m_mouseLast, 0, sizeof(m_mouseLast));
    memset(m_mouseAccum, 0, sizeof(m_mouseAccum));
    memset(m_joyAxes, 0, sizeof(m_joyAxes));
    memset(m_joySliders, 0, sizeof(m_joySliders));
    memset(m_joyPovs, 0, sizeof(m_joyPovs));
    m_keyEvents = static_cast<KeyEvent*>(m_heap->Alloc(sizeof(KeyEvent) * kKeyEventCount));
}

// The worker may run before CreateThread has even returned, so what it reads, such as m_cfg,
// m_seams and the mutexes, is set first. On failure this returns 0 and leaves the handles already
// made in their members, where Release closes them.
int DiInputModule::Init(EngineCore* cfg, LogCallback log)
{
    if (!cfg || !IsWindow(reinterpret_cast<HWND>(cfg->m_mainWnd))) {
        CoreServices* services = cfg ? &cfg->m_services : coreServices;
        services->Assert(String("input_di8"), String("IsWindow( cfg->m_mainWnd )"));
        return 0;
    }
    m_mainWnd = reinterpret_cast<HWND>(cfg->m_mainWnd);
    m_cfg = cfg;
    m_log = log;
    coreServices = &cfg->m_services;
    m_seams = nextSeams;
    m_keyStateMutex = CreateMutexA(nullptr, FALSE, nullptr);
    m_keyEventMutex = CreateMutexA(nullptr, FALSE, nullptr);
    m_mouseMutex = CreateMutexA(nullptr, FALSE, nullptr);
    // Both events are auto-reset: one successful wait consumes the signal, and several SetEvent
    // calls before that wait count as one.
    m_eventShutdown = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_eventActivate = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (m_keyStateMutex && m_keyEventMutex && m_mouseMutex && m_eventActivate)
        m_threadH = CreateThread(nullptr, 0, InputThreadProc, this, 0, nullptr);
    if (!(m_eventShutdown && m_threadH)) {
        cfg->m_services.Assert(String("input_di8"), String("eventShutdown && threadH"));
        return 0;
    }
    return 1;
}

void DiInputModule::Update()
{
    {
        MutexLock lock(m_mouseMutex);
        for (int i = 0; i < 3; ++i) {
            // Turns the worker's running total into the motion since the last Update: a total of
            // 30 with 12 seen before gives 18, and a second pass without motion gives 0. The
            // getters return this value unchanged until the next Update.
            m_mouseDelta[i] = m_mouseAccum[i] - m_mouseLast[i];
            m_mouseLast[i] = m_mouseAccum[i];
        }
    }
    // Null until the worker has finished its set-up, and afterwards too when it found no
    // controller; the joystick values then stay as they are.
    IDirectInputDevice8A* joy = m_joystick.load();
    if (!m_directInput.load() || !joy)
        return;
    bool ready = SUCCEEDED(joy->Poll());
    // The first Acquire comes at once, the other ten each after a 1 ms sleep, which limits how
    // long a lost controller holds up the main thread. If all fail, the last values stay.
    for (int attempt = 0; !ready && attempt < kJoyAcquireTries; ++attempt) {
        if (attempt > 0)
            m_seams.sleep(1);
        ready = SUCCEEDED(joy->Acquire());
    }
    if (ready)
        ReadJoystick(joy);
}

// Copies the controller's state only when the read succeeded.
bool DiInputModule::ReadJoystick(IDirectInputDevice8A* joy)
{
    DIJOYSTATE2 state;
    memset(&state, 0, sizeof(state));
    if (FAILED(joy->GetDeviceState(sizeof(state), &state)))
        return false;
    const LONG axes[6] = {state.lX, state.lY, state.lZ, state.lRx, state.lRy, state.lRz};
    for (int i = 0; i < 6; ++i)
        m_joyAxes[i] = axes[i];
    for (int i = 0; i < 2; ++i)
        m_joySliders[i] = state.rglSlider[i];
    for (int i = 0; i < 4; ++i)
        m_joyPovs[i] = (int32_t)state.rgdwPOV[i];
    uint32_t buttons = 0;
    // Bit i stands for button i, so the 32-bit mask covers only the first 32 entries of
    // rgbButtons.
    for (int i = 0; i < 32; ++i)
        if (state.rgbButtons[i])
            buttons |= 1u << i;
    m_joyButtons = buttons;
    return true;
}

// Clamps to 100..1000 ms: 50 becomes 100, 5000 becomes 1000. The worker loads the value at the
// next key press or repeat, so a wait already running keeps its old timeout.
void DiInputModule::SetKeyRepeat(int ms) { m_keyRepeat = ms < 100 ? 100 : (ms > 1000 ? 1000 : ms); }

void DiInputModule::ClearKeyEvents()
{
    MutexLock lock(m_keyEventMutex);
    m_keyEventRead = 0;
    m_keyEventWrite = 0;
}

// Equal indexes mean an empty ring, so one slot stays unused and it holds at most 4095 events.
// When advancing the write index would reach the read index, the new event is dropped and the
// older ones stay.
void DiInputModule::PushKeyEvent(const KeyEvent& event)
{
    MutexLock lock(m_keyEventMutex);
    int next = NextIndex(m_keyEventWrite);
    if (next == m_keyEventRead)
        return;
    m_keyEvents[m_keyEventWrite] = event;
    m_keyEventWrite = next;
}

// Without remove this only peeks, and the next call returns the same event. On an empty ring it
// returns false and leaves the outputs unwritten.
bool DiInputModule::GetKeyEvent(KeyChar* out, uint8_t* scan, uint8_t* pressed, float* time, bool remove)
{
    MutexLock lock(m_keyEventMutex);
    if (m_keyEventRead == m_keyEventWrite)
        return false;
    const KeyEvent& event = m_keyEvents[m_keyEventRead];
    *scan = (uint8_t)(event.code & 0xFF);
    *pressed = event.pressed ? 1 : 0;
    *time = (float)event.time;
    *out = KeyCharOf((KeyCode)(event.code & 0xFFFF));
    if (remove)
        m_keyEventRead = NextIndex(m_keyEventRead);
    return true;
}

// Returns the stored state byte as it is, so callers should test for nonzero, not for 1.
uint8_t DiInputModule::IsKeyDown(int scan)
{
    MutexLock lock(m_keyStateMutex);
    return m_keyState[scan & 0xFF];
}

void DiInputModule::StoreKeyState(const uint8_t state[256])
{
    MutexLock lock(m_keyStateMutex);
    memcpy(m_keyState, state, sizeof(m_keyState));
}

// Motion is summed, since the worker may read several times between two Updates; the buttons are
// replaced by the latest read.
void DiInputModule::AddMouse(const DIMOUSESTATE2& state)
{
    uint32_t buttons = 0;
    for (int i = 0; i < 8; ++i)
        if (state.rgbButtons[i])
            buttons |= 1u << i;
    MutexLock lock(m_mouseMutex);
    m_mouseAccum[0] += state.lX;
    m_mouseAccum[1] += state.lY;
    m_mouseAccum[2] += state.lZ;
    m_mouseButtons = buttons;
}

int DiInputModule::GetMouseDX()
{
    MutexLock lock(m_mouseMutex);
    return m_mouseDelta[0];
}

int DiInputModule::GetMouseDY()
{
    MutexLock lock(m_mouseMutex);
    return m_mouseDelta[1];
}

int DiInputModule::GetMouseWheel()
{
    MutexLock lock(m_mouseMutex);
    return m_mouseDelta[2];
}

int DiInputModule::GetMouseButton(int i)
{
    if (i < 0 || i > 7)
        return 0;
    MutexLock lock(m_mouseMutex);
    return (m_mouseButtons >> i) & 1;
}

// The joystick getters take no lock: the fields are written by Update, on the same main thread
// that reads them.
int DiInputModule::GetJoyButton(int i) { return i >= 0 && i < 32 ? (int)((m_joyButtons >> i) & 1) : 0; }

int DiInputModule::GetJoySlider(int i) { return i >= 0 && i < 2 ? m_joySliders[i] : 0; }

int DiInputModule::GetJoyPov(int i) { return i >= 0 && i < 4 ? m_joyPovs[i] : 0; }

// The flag is stored before the event is set, so the woken worker reads the new value. Before Init
// there is no event and only the flag changes.
int DiInputModule::SetActive(int active)
{
    m_active = active;
    if (m_eventActivate)
        SetEvent(m_eventActivate);
    return 1;
}

// The out buffer needs room for 8 bytes; longer names are cut to 7 characters. A KeyMap value up
// to 32 picks an entry of KeyNames, a higher one is printed as the character itself.
void DiInputModule::KeyName(char* out, int scanCode)
{
    const int kNameBytes = 8;
    uint8_t c = KeyMap[scanCode & 0xFF];
    if (c <= 32)
        snprintf(out, kNameBytes, "%s", KeyNames[c]);
    else
        snprintf(out, kNameBytes, "%c", (char)c);
}

// Only asks the worker to stop; Release does the waiting. The flag goes first, so a failure of the
// worker after that counts as part of leaving.
void DiInputModule::Quit()
{
    m_stopping = true;
    if (m_eventShutdown)
        SetEvent(m_eventShutdown);
}

// The flag is tested and the callback runs inside m_outward, which is what lets Abandon wait out a
// call under way.
void DiInputModule::Log(const char* text)
{
    EnterCriticalSection(&m_outward);
    if (m_log && !m_abandoned.load())
        m_log(String(text));
    LeaveCriticalSection(&m_outward);
}

void DiInputModule::LogF(const char* fmt, ...)
{
    char line[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(line, sizeof(line), fmt, args);
    va_end(args);
    Log(line);
}

void DiInputModule::ReportFatal(const char* expression)
{
    EnterCriticalSection(&m_outward);
    if (!m_abandoned.load()) {
        CoreServices* services = m_cfg ? &m_cfg->m_services : coreServices;
        services->Assert(String(""), String(expression));
    }
    LeaveCriticalSection(&m_outward);
}

int32_t DiInputModule::Now()
{
    EnterCriticalSection(&m_outward);
    // Without a timer, or once abandoned, the time is 0.
    FrameTimer* timer = m_cfg && !m_abandoned.load() ? m_cfg->m_services.m_timer : nullptr;
    int32_t now = timer ? (int32_t)timer->Now() : 0;
    LeaveCriticalSection(&m_outward);
    return now;
}

void DiInputModule::Abandon()
{
    m_abandoned = true;
    // A call that entered before the flag was set holds m_outward until it
    // returns; every later one sees the flag. Bounded, since that call may
    // wait on a lock of the caller's (a report on the main thread).
    for (int waited = 0; waited < kOutwardWaitMs; ++waited) {
        // Trying instead of entering keeps the wait bounded; getting the section once shows that
        // no earlier call is still on its way out.
        if (TryEnterCriticalSection(&m_outward)) {
            LeaveCriticalSection(&m_outward);
            return;
        }
        Sleep(1);
    }
}

void DiInputModule::ReleaseJoystick()
{
    // The controller goes before the DirectInput object that created it, and exchange leaves null
    // behind, so a second call releases nothing.
    if (IDirectInputDevice8A* joy = m_joystick.exchange(nullptr))
        joy->Release();
    if (IDirectInput8A* di = m_directInput.exchange(nullptr))
        di->Release();
}

void DiInputModule::CloseHandles()
{
    HANDLE* handles[] = {&m_eventShutdown, &m_threadH,       &m_eventActivate,
                         &m_keyStateMutex, &m_keyEventMutex, &m_mouseMutex};
    for (HANDLE* h : handles) {
        if (*h)
            CloseHandle(*h);
        *h = nullptr;
    }
}

// The last reference stops the worker, waits up to about two seconds for it and only then frees
// what it uses. m_owner is released on every call, not just the last.
void DiInputModule::Release()
{
    --m_refCount;
    if (m_owner)
        m_owner->Release();
    if (m_refCount > 0)
        return;
    if (m_threadH) {
        // Set before the event, as in Quit, so that a worker failing from here on does not report
        // it as fatal.
        m_stopping = true;
        SetEvent(m_eventShutdown);
        Sleep(1);
        if (WaitForSingleObject(m_threadH, kJoinMs) != WAIT_OBJECT_0) {
            LogLine("Di thread did not finished in given time");
            if (WaitForSingleObject(m_threadH, kSecondJoinMs) != WAIT_OBJECT_0) {
                // The worker may still touch the module, its ring and its
                // locks: they stay allocated for the rest of the process,
                // and the worker reaches nothing outside them any more.
                Abandon();
                // LogLine is called directly because Log stays silent once m_abandoned is set.
                LogLine("input: worker thread still running, input module left allocated");
                return;
            }
        }
        Sleep(1);
    }
    ReleaseJoystick();
    CloseHandles();
    // Copied out because m_heap may not be read once the destructor has run, and the block still
    // has to be freed.
    CoreServices* heap = m_heap;
    heap->Free(m_keyEvents);
    this->~DiInputModule();
    heap->Free(this);
}
