// The input worker thread: it creates and owns the DirectInput objects,
// then sleeps in one wait on the keyboard and mouse notifications, the
// shutdown and activation events and the key-repeat timeout. It turns
// keyboard state changes into key events and mouse reads into the mouse
// accumulators. A key pressed and let go again before the worker got to
// its read leaves the state as it was: the keyboard's buffered records,
// read first, still report such a press in the order it came. Fatal
// errors go to the assertion hook (the Application's hands them to the
// main thread), unless the program has begun to quit: then a failure is
// part of leaving.
#include "input_local.h"

#include <string.h>

namespace {

const int kStartAcquireTries = 1000;  // 10 ms apart: about 10 seconds
const DWORD kRetryMs = 10;
const DWORD kBufferSize = 1023;

enum WaitSlot
{
    SLOT_KEYBOARD = 0,
    SLOT_MOUSE = 1,
    SLOT_SHUTDOWN = 2,
    SLOT_ACTIVATE = 3,
    SLOT_COUNT = 4,
};

enum ReadResult
{
    READ_OK,
    READ_SHUTDOWN,
    READ_FATAL,
};

// The modifier keys in the order their flags are tested.
const struct
{
    int scan;
    unsigned flag;
} kModifiers[] = {
    {157, KEYMOD_RCTRL}, {42, KEYMOD_LSHIFT}, {54, KEYMOD_RSHIFT}, {56, KEYMOD_LALT},
    {184, KEYMOD_RALT},  {219, KEYMOD_LWIN},  {220, KEYMOD_RWIN},  {29, KEYMOD_LCTRL},
};

struct JoystickSetup
{
    IDirectInput8A* di;
    IDirectInputDevice8A* device;
    bool rangeFailed;
    int axes[6];  // X, Y, Z, Rx, Ry, Rz present
    int sliders;
    int povs;
};

BOOL CALLBACK EnumJoystickCallback(LPCDIDEVICEINSTANCEA instance, LPVOID context)
{
    JoystickSetup* setup = static_cast<JoystickSetup*>(context);
    if (FAILED(setup->di->CreateDevice(instance->guidInstance, &setup->device, nullptr))) {
        setup->device = nullptr;
        return DIENUM_CONTINUE;
    }
    return DIENUM_STOP;
}

BOOL CALLBACK EnumJoystickObjectsCallback(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID context)
{
    JoystickSetup* setup = static_cast<JoystickSetup*>(context);
    DIPROPRANGE range;
    memset(&range, 0, sizeof(range));
    range.diph.dwSize = sizeof(range);
    range.diph.dwHeaderSize = sizeof(range.diph);
    range.diph.dwHow = DIPH_BYID;
    range.diph.dwObj = object->dwType;
    range.lMin = -kMaxAxisValue;
    range.lMax = kMaxAxisValue;
    if (FAILED(setup->device->SetProperty(DIPROP_RANGE, &range.diph))) {
        setup->rangeFailed = true;
        return DIENUM_STOP;
    }
    const GUID* kinds[6] = {&GUID_XAxis, &GUID_YAxis, &GUID_ZAxis, &GUID_RxAxis, &GUID_RyAxis, &GUID_RzAxis};
    for (int i = 0; i < 6; ++i)
        if (IsEqualGUID(object->guidType, *kinds[i]))
            setup->axes[i] = 1;
    if (IsEqualGUID(object->guidType, GUID_Slider))
        ++setup->sliders;
    if (IsEqualGUID(object->guidType, GUID_POV))
        ++setup->povs;
    return DIENUM_CONTINUE;
}

class InputWorker
{
public:
    explicit InputWorker(DiInputModule* module) : m(module) { memset(m_waits, 0, sizeof(m_waits)); }
    void Run();

private:
    bool SetUp();
    bool SetUpDevice(IDirectInputDevice8A** device, REFGUID guid, LPCDIDATAFORMAT format, HANDLE* event,
                     const char* const texts[6]);
    // false: the thread ends (the reason is already logged or handed on).
    bool AcquireAtStart(IDirectInputDevice8A* device, const char* name);
    bool SetUpJoystick();
    void Loop();
    ReadResult Read(IDirectInputDevice8A* device, DWORD size, void* data, const char* fatalText);
    bool ShutdownSignalled();
    // Adds the keyboard's buffered records to m_records (none when the
    // read fails: the state read alone then reports the changes). It runs
    // before the state read and again after it: records that came while
    // the state was read are then replayed in their place, ahead of any
    // change the state shows. A buffer that overflowed (records lost) sets
    // m_recordsLost.
    void ReadRecords();
    // Replays m_records over m_oldState: each record that changes it is an
    // event, with the modifiers of that moment. Marks in m_replayed the
    // keys the records named.
    void ReplayRecords();
    void OnKeyboardState(bool firstRead);
    void OnActivate();
    ReadResult OnRepeat();
    // The modifier flags come from state, the worker's own copy of what it
    // last published in m_keyState (it is that array's only writer), so
    // making an event takes no lock but the ring's.
    void Push(int scan, int pressed, const uint8_t state[256]);
    // A key's change: its event, and a pressed key becomes the one that
    // repeats.
    void KeyChanged(int scan, bool down, const uint8_t state[256]);
    // Reports text to the assertion hook and cleans up; once Quit or
    // Release asked the worker to stop (the window may be gone by then) the
    // failure is part of leaving: cleaned up and logged as such, no report.
    void Fatal(const char* text);
    // A set-up step failed: Fatal, unless the stop request came meanwhile.
    void SetUpFailed(const char* text);
    // Release may give up on a slow set-up and return while this thread
    // still runs: between its steps the set-up looks for the shutdown
    // request and, when it came, cleans up and leaves without the rest.
    bool LeftOnShutdown();
    // Unacquires and releases the devices and closes the wait handles; the
    // DirectInput object and the controller stay with the module once stored.
    void CleanUp();

    DiInputModule* m;
    IDirectInput8A* m_di = nullptr;
    IDirectInputDevice8A* m_keyboard = nullptr;
    IDirectInputDevice8A* m_mouse = nullptr;
    IDirectInputDevice8A* m_joystick = nullptr;
    bool m_handedOver = false;
    HANDLE m_waits[SLOT_COUNT];
    uint8_t m_newState[256] = {};
    uint8_t m_oldState[256] = {};
    DIDEVICEOBJECTDATA m_records[kBufferSize];
    DWORD m_recordCount = 0;
    uint8_t m_replayed[256] = {};
    bool m_recordsLost = false;
    bool m_firstRead = true;
    int m_repeatKey = -1;
    DWORD m_timeout = INFINITE;
    int32_t m_stamp = 0;
};

void InputWorker::Run()
{
    m->Log("Di thread started");
    if (!SetUp())
        return;
    m->m_directInput = m_di;
    m->m_joystick = m_joystick;
    m_handedOver = true;
    Loop();
}

void InputWorker::Fatal(const char* text)
{
    if (m->m_stopping.load()) {
        CleanUp();
        m->Log("Di thread leaving by command");
        return;
    }
    m->ReportFatal(text);
    CleanUp();
}

void InputWorker::SetUpFailed(const char* text)
{
    if (!LeftOnShutdown())
        Fatal(text);
}

bool InputWorker::LeftOnShutdown()
{
    if (!ShutdownSignalled())
        return false;
    CleanUp();
    m->Log("Di thread leaving by command");
    return true;
}

bool InputWorker::SetUp()
{
    HRESULT hr = m->m_seams.create(GetModuleHandleA(nullptr), 0x0800, IID_IDirectInput8A,
                                   reinterpret_cast<void**>(&m_di), nullptr);
    if (FAILED(hr) || !m_di) {
        m_di = nullptr;
        SetUpFailed("Cant create di8");
        return false;
    }
    HANDLE self = GetCurrentProcess();
    if (!DuplicateHandle(self, m->m_eventShutdown, self, &m_waits[SLOT_SHUTDOWN], 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        m_waits[SLOT_SHUTDOWN] = nullptr;
        SetUpFailed("Cant duplicate handle 1");
        return false;
    }
    if (!DuplicateHandle(self, m->m_eventActivate, self, &m_waits[SLOT_ACTIVATE], 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        m_waits[SLOT_ACTIVATE] = nullptr;
        SetUpFailed("Cant duplicate handle 2");
        return false;
    }
    if (LeftOnShutdown())
        return false;
    static const char* const kKeyboardTexts[6] = {"Cant create device", "Cant set dtf",    "Cant set coop level",
                                                  "Cant create event",  "Cant set notify", "Cant set kbd buffersize"};
    static const char* const kMouseTexts[6] = {"Cant create mouse",    "Cant set ms dtf",   "Cant set ms coop level",
                                               "Cant create ms event", "Cant set ms notfi", "Cant set ms buffersize"};
    if (!SetUpDevice(&m_keyboard, GUID_SysKeyboard, &c_dfDIKeyboard, &m_waits[SLOT_KEYBOARD], kKeyboardTexts) ||
        !AcquireAtStart(m_keyboard, "kbd") || LeftOnShutdown())
        return false;
    if (!SetUpDevice(&m_mouse, GUID_SysMouse, &c_dfDIMouse2, &m_waits[SLOT_MOUSE], kMouseTexts) ||
        !AcquireAtStart(m_mouse, "mouse") || LeftOnShutdown())
        return false;
    return SetUpJoystick() && !LeftOnShutdown();
}

bool InputWorker::SetUpDevice(IDirectInputDevice8A** device, REFGUID guid, LPCDIDATAFORMAT format, HANDLE* event,
                              const char* const texts[6])
{
    if (FAILED(m_di->CreateDevice(guid, device, nullptr)) || !*device) {
        *device = nullptr;
        SetUpFailed(texts[0]);
        return false;
    }
    IDirectInputDevice8A* d = *device;
    if (FAILED(d->SetDataFormat(format))) {
        SetUpFailed(texts[1]);
        return false;
    }
    if (FAILED(d->SetCooperativeLevel(m->m_mainWnd, DISCL_EXCLUSIVE | DISCL_FOREGROUND))) {
        SetUpFailed(texts[2]);
        return false;
    }
    *event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!*event) {
        SetUpFailed(texts[3]);
        return false;
    }
    if (FAILED(d->SetEventNotification(*event))) {
        SetUpFailed(texts[4]);
        return false;
    }
    DIPROPDWORD size;
    memset(&size, 0, sizeof(size));
    size.diph.dwSize = sizeof(size);
    size.diph.dwHeaderSize = sizeof(size.diph);
    size.diph.dwHow = DIPH_DEVICE;
    size.dwData = kBufferSize;
    if (FAILED(d->SetProperty(DIPROP_BUFFERSIZE, &size.diph))) {
        SetUpFailed(texts[5]);
        return false;
    }
    return true;
}

bool InputWorker::AcquireAtStart(IDirectInputDevice8A* device, const char* name)
{
    for (int attempt = 1; FAILED(device->Acquire()); ++attempt) {
        m->m_seams.sleep(kRetryMs);
        if (ShutdownSignalled()) {
            CleanUp();
            m->LogF("Di thread %s acquisition failed, leaving by command", name);
            return false;
        }
        if (attempt >= kStartAcquireTries) {
            // The window has not come to the foreground: carry on
            // unacquired; the next activation acquires the device.
            m->LogF("Di thread %s acquisition failed, going on unacquired until the next activation", name);
            return true;
        }
    }
    return true;
}

bool InputWorker::SetUpJoystick()
{
    JoystickSetup setup;
    memset(&setup, 0, sizeof(setup));
    setup.di = m_di;
    m_di->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumJoystickCallback, &setup, DIEDFL_ATTACHEDONLY);
    if (!setup.device) {
        m->Log("Joystick not found");
        return true;
    }
    m_joystick = setup.device;
    m->Log("Joystick found");
    const char* failure = nullptr;
    if (FAILED(m_joystick->SetDataFormat(&c_dfDIJoystick2)))
        failure = "Cant set joystick df";
    else if (FAILED(m_joystick->SetCooperativeLevel(m->m_mainWnd, DISCL_EXCLUSIVE | DISCL_FOREGROUND)))
        failure = "Cant set joystick coop level";
    else {
        DIDEVCAPS caps;
        memset(&caps, 0, sizeof(caps));
        caps.dwSize = sizeof(caps);
        if (FAILED(m_joystick->GetCapabilities(&caps)))
            failure = "Cant get caps for joystick";
        else if (FAILED(m_joystick->EnumObjects(EnumJoystickObjectsCallback, &setup, DIDFT_AXIS)) || setup.rangeFailed)
            failure = "Cant setup axes";
    }
    if (failure) {
        CleanUp();
        m->Log(failure);
        return false;
    }
    m->LogF("Axes X: %d Y: %d Z: %d", setup.axes[0], setup.axes[1], setup.axes[2]);
    m->LogF("RotAxes Rx: %d Ry: %d Rz: %d", setup.axes[3], setup.axes[4], setup.axes[5]);
    m->LogF("NumSliders: %d", setup.sliders);
    m->LogF("NumPOVS: %d", setup.povs);
    return true;
}

// Before the worker has its own duplicate it tests the module's event, which
// Release keeps open for as long as this thread may run.
bool InputWorker::ShutdownSignalled()
{
    HANDLE shutdown = m_waits[SLOT_SHUTDOWN] ? m_waits[SLOT_SHUTDOWN] : m->m_eventShutdown;
    return WaitForSingleObject(shutdown, 0) == WAIT_OBJECT_0;
}

ReadResult InputWorker::Read(IDirectInputDevice8A* device, DWORD size, void* data, const char* fatalText)
{
    for (;;) {
        HRESULT hr = device->GetDeviceState(size, data);
        if (SUCCEEDED(hr))
            return READ_OK;
        if (hr != DIERR_INPUTLOST && hr != DIERR_NOTACQUIRED) {
            Fatal(fatalText);
            return READ_FATAL;
        }
        // Lost input: re-acquire while active; otherwise (or when that
        // fails) try again shortly, without spinning a core.
        if (!m->m_active.load() || FAILED(device->Acquire()))
            m->m_seams.sleep(kRetryMs);
        if (ShutdownSignalled())
            return READ_SHUTDOWN;
    }
}

void InputWorker::Push(int scan, int pressed, const uint8_t state[256])
{
    unsigned code = (unsigned)scan;
    for (const auto& modifier : kModifiers)
        if (state[modifier.scan])
            code |= modifier.flag;
    KeyEvent event = {code, m_stamp, pressed};
    m->PushKeyEvent(event);
}

void InputWorker::KeyChanged(int scan, bool down, const uint8_t state[256])
{
    Push(scan, down ? 1 : 0, state);
    if (down) {
        m_repeatKey = scan;
        m_timeout = (DWORD)m->m_keyRepeat.load();
    }
}

void InputWorker::ReadRecords()
{
    DWORD room = kBufferSize - m_recordCount;
    DWORD count = room;
    HRESULT hr = m_keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), m_records + m_recordCount, &count, 0);
    if (SUCCEEDED(hr) && count <= room)
        m_recordCount += count;
    // A success code: the records returned are good, but others were lost.
    if (hr == DI_BUFFEROVERFLOW)
        m_recordsLost = true;
}

void InputWorker::ReplayRecords()
{
    for (DWORD i = 0; i < m_recordCount; ++i) {
        const DIDEVICEOBJECTDATA& record = m_records[i];
        if (record.dwOfs > 255)
            continue;
        int scan = (int)record.dwOfs;
        m_replayed[scan] = 1;
        uint8_t down = (record.dwData & 0x80) ? 0x80 : 0;
        if ((m_oldState[scan] & 0x80) == down)
            continue;
        m_oldState[scan] = down;
        KeyChanged(scan, down != 0, m_oldState);
    }
}

// Publishes m_newState and turns the records read before it and then its
// differences from what they left into events.
// A key that records named in this pass is as the last of them left it:
// they run up to the second buffer read, past the state, which may lag
// behind them (a key pressed after the state read), so the state neither
// reports nor overrides it. Only keys no record named (the records missed
// them) take their change from the state. When the buffer overflowed, the
// lost records may have changed any key after the last record kept: every
// key then takes its change from the state (a key pressed after the state
// read then shows a release after its press, and the next pass presses it
// again).
void InputWorker::OnKeyboardState(bool firstRead)
{
    m->StoreKeyState(m_newState);
    memset(m_replayed, 0, sizeof(m_replayed));
    if (!firstRead) {
        ReadRecords();
        ReplayRecords();
    }
    m_recordCount = 0;
    const bool trustRecords = !m_recordsLost;
    m_recordsLost = false;
    for (int scan = 0; scan < 256; ++scan) {
        if (m_replayed[scan] && trustRecords)
            continue;
        bool down = (m_newState[scan] & 0x80) != 0;
        if (firstRead ? !down : m_newState[scan] == m_oldState[scan])
            continue;
        m_oldState[scan] = m_newState[scan];
        KeyChanged(scan, down, m_newState);
    }
    m_firstRead = false;
}

void InputWorker::OnActivate()
{
    int active = m->m_active.load();
    IDirectInputDevice8A* devices[3] = {m_keyboard, m_mouse, m_joystick};
    for (IDirectInputDevice8A* device : devices) {
        if (!device)
            continue;
        if (active)
            device->Acquire();
        else
            device->Unacquire();
    }
    m->LogF("active: %d", active);
    // Keys released while inactive sent no notification: one read now
    // reports them (a failing read is left to the next notification).
    if (active) {
        m_stamp = m->Now();
        ReadRecords();
        if (SUCCEEDED(m_keyboard->GetDeviceState(sizeof(m_newState), m_newState)))
            OnKeyboardState(m_firstRead);
    }
}

ReadResult InputWorker::OnRepeat()
{
    if (m_repeatKey < 0) {
        m_timeout = INFINITE;
        return READ_OK;
    }
    m_stamp = m->Now();
    ReadResult r = Read(m_keyboard, sizeof(m_newState), m_newState, "Sick shit");
    if (r != READ_OK)
        return r;
    if (!(m_newState[m_repeatKey] & 0x80)) {
        m_repeatKey = -1;
        m_timeout = INFINITE;
        return READ_OK;
    }
    m_timeout = (DWORD)m->m_keyRepeat.load();
    // m_oldState is m_keyState as the last keyboard read left it.
    Push(m_repeatKey, 1, m_oldState);
    return READ_OK;
}

void InputWorker::Loop()
{
    for (;;) {
        DWORD result = m->m_seams.wait(SLOT_COUNT, m_waits, m_timeout);
        ReadResult r = READ_OK;
        switch (result) {
        case WAIT_OBJECT_0 + SLOT_KEYBOARD:
            m_stamp = m->Now();
            ReadRecords();
            r = Read(m_keyboard, sizeof(m_newState), m_newState, "Sick shit in input");
            if (r == READ_OK)
                OnKeyboardState(m_firstRead);
            break;
        case WAIT_OBJECT_0 + SLOT_MOUSE: {
            DIMOUSESTATE2 state;
            memset(&state, 0, sizeof(state));
            r = Read(m_mouse, sizeof(state), &state, "Sick shit");
            if (r == READ_OK)
                m->AddMouse(state);
            break;
        }
        case WAIT_OBJECT_0 + SLOT_SHUTDOWN: r = READ_SHUTDOWN; break;
        case WAIT_OBJECT_0 + SLOT_ACTIVATE: OnActivate(); break;
        case WAIT_TIMEOUT: r = OnRepeat(); break;
        default: Fatal("Sick shit"); return;
        }
        if (r == READ_FATAL)
            return;
        if (r == READ_SHUTDOWN) {
            CleanUp();
            m->Log("Di thread leaving by command");
            return;
        }
    }
}

void InputWorker::CleanUp()
{
    IDirectInputDevice8A* devices[3] = {m_keyboard, m_mouse, m_joystick};
    for (IDirectInputDevice8A* device : devices)
        if (device)
            device->Unacquire();
    if (m_keyboard)
        m_keyboard->Release();
    if (m_mouse)
        m_mouse->Release();
    if (!m_handedOver) {
        if (m_joystick)
            m_joystick->Release();
        if (m_di)
            m_di->Release();
    }
    m_keyboard = m_mouse = m_joystick = nullptr;
    m_di = nullptr;
    for (HANDLE& h : m_waits) {
        if (h)
            CloseHandle(h);
        h = nullptr;
    }
}

}  // namespace

DWORD WINAPI InputThreadProc(void* module)
{
    InputWorker worker(static_cast<DiInputModule*>(module));
    worker.Run();
    return 0;
}
