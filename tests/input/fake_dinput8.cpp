/*
 * Stands in for DirectInput 8 with COM objects that a test scripts through one global, fakeInput.
 * FakeDirectInput8Create hands out a FakeDI8, whose CreateDevice makes a FakeDevice for keyboard,
 * mouse or joystick, and the devices take their results and data from fakeInput. Scriptable calls
 * go by names such as "mouse.Create": Pass may hold one at a gate, and Fails says whether it is to
 * fail. SetKeys, ChangeKeys and MoveMouse change the input under the lock, then can signal the
 * device's event to wake a waiting reader. Reset wipes the whole script, so it has to come before
 * a test's own settings.
 */
#include "fake_dinput8.h"

#include <string.h>

FakeDirectInput fakeInput;

namespace {

// Indexed by FakeKind, so the order has to match that enum. The names are the first half of the
// call names that gates and failures are looked up by, as in "keyboard.Acquire".
const char* const kKindNames[3] = {"keyboard", "mouse", "joystick"};

class FakeDevice : public IDirectInputDevice8A
{
public:
    // The script is a reference into fakeInput, so the counters can still be read after the device
    // has deleted itself.
    explicit FakeDevice(FakeKind kind) : m_kind(kind), m_script(fakeInput.Script(kind)) {}

    HRESULT Result(const char* method)
    {
        // The gate comes first, so a test can hold a call and still decide its outcome before
        // letting it go.
        fakeInput.Pass(std::string(kKindNames[m_kind]) + "." + method);
        return fakeInput.Fails(std::string(kKindNames[m_kind]) + "." + method) ? E_FAIL : DI_OK;
    }

    STDMETHOD(QueryInterface)(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
    STDMETHOD_(ULONG, Release)() override
    {
        // Counts each Release call, not just the last one. The new reference count is kept in a
        // local because the object may be gone when it is returned.
        ++m_script.releases;
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    STDMETHOD(GetCapabilities)(LPDIDEVCAPS) override { return Result("GetCapabilities"); }
    STDMETHOD(EnumObjects)(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID context, DWORD) override
    {
        if (FAILED(Result("EnumObjects")))
            return E_FAIL;
        DWORD id = 0;
        for (const GUID* type : fakeInput.joystickObjects) {
            DIDEVICEOBJECTINSTANCEA object;
            memset(&object, 0, sizeof(object));
            object.dwSize = sizeof(object);
            object.guidType = *type;
            // Objects are numbered from 0 in list order, so the second GUID in joystickObjects
            // gets instance 1.
            object.dwType = DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(id++);
            if (callback(&object, context) == DIENUM_STOP)
                break;
        }
        return DI_OK;
    }
    STDMETHOD(GetProperty)(REFGUID, LPDIPROPHEADER) override { return E_NOTIMPL; }
    STDMETHOD(SetProperty)(REFGUID property, LPCDIPROPHEADER header) override
    {
        // DIPROP_* are small integers cast to GUID references: compare addresses.
        if (&property == &DIPROP_RANGE) {
            if (FAILED(Result("SetRange")))
                return E_FAIL;
            const DIPROPRANGE* range = reinterpret_cast<const DIPROPRANGE*>(header);
            fakeInput.ranges.push_back({range->lMin, range->lMax});
            return DI_OK;
        }
        if (FAILED(Result("SetProperty")))
            return E_FAIL;
        // On the keyboard, a property other than the range is taken to be the buffer size.
        if (m_kind == FAKE_KEYBOARD)
            fakeInput.keyboardBufferSize = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        return DI_OK;
    }
    STDMETHOD(Acquire)() override
    {
        // Waits at the gate before taking the lock; a blocked Acquire would otherwise stop the
        // test from changing keys or mouse.
        fakeInput.Pass(std::string(kKindNames[m_kind]) + ".Acquire");
        ++m_script.acquires;
        std::lock_guard<std::mutex> guard(fakeInput.lock);
        // 0 succeeds, a positive count fails that many times and a negative one fails until it is
        // changed. With 2, two calls return DIERR_OTHERAPPHASPRIO and the third DI_OK.
        if (m_script.acquireFailures == 0)
            return DI_OK;
        if (m_script.acquireFailures > 0)
            --m_script.acquireFailures;
        return DIERR_OTHERAPPHASPRIO;
    }
    STDMETHOD(Unacquire)() override
    {
        ++m_script.unacquires;
        // This gate is separate from the named ones: it gives up after 10 s and does not add to
        // blockedCalls.
        if (m_script.unacquireGate)
            WaitForSingleObject(m_script.unacquireGate, 10000);
        return DI_OK;
    }
    STDMETHOD(GetDeviceState)(DWORD size, LPVOID data) override
    {
        ++m_script.reads;
        if (m_kind == FAKE_KEYBOARD && fakeInput.beforeKeyboardState) {
            // Swapped out before the call, so the hook runs once and may install another. It runs
            // without the lock, since a hook that calls SetKeys or ChangeKeys would otherwise take
            // the same mutex twice.
            std::function<void()> change;
            change.swap(fakeInput.beforeKeyboardState);
            change();
        }
        std::lock_guard<std::mutex> guard(fakeInput.lock);
        // Scripted errors are used up one per read, oldest first, and such a read leaves the
        // caller's buffer alone.
        if (!m_script.readErrors.empty()) {
            HRESULT hr = m_script.readErrors.front();
            m_script.readErrors.pop_front();
            return hr;
        }
        if (m_kind == FAKE_KEYBOARD && size == sizeof(fakeInput.keys))
            memcpy(data, fakeInput.keys, size);
        else if (m_kind == FAKE_MOUSE && size == sizeof(fakeInput.mouse)) {
            memcpy(data, &fakeInput.mouse, size);
            // The axes are relative: movement is handed out once, while the buttons stay as they
            // are. Two moves of 5 before a read give 10, and the read after it gives 0.
            memset(&fakeInput.mouse, 0, sizeof(fakeInput.mouse.lX) * 3);
        } else if (m_kind == FAKE_JOYSTICK && size == sizeof(fakeInput.joystickState))
            memcpy(data, &fakeInput.joystickState, size);
        else
            return DIERR_INVALIDPARAM;
        return DI_OK;
    }
    // Only the keyboard buffers; the records go out oldest first.
    STDMETHOD(GetDeviceData)(DWORD size, LPDIDEVICEOBJECTDATA data, LPDWORD count, DWORD flags) override
    {
        if (m_kind != FAKE_KEYBOARD || FAILED(Result("GetDeviceData")))
            return E_FAIL;
        if (size != sizeof(DIDEVICEOBJECTDATA) || !count || !data || flags)
            return DIERR_INVALIDPARAM;
        std::lock_guard<std::mutex> guard(fakeInput.lock);
        DWORD n = 0;
        for (; n < *count && !fakeInput.keyRecords.empty(); ++n) {
            data[n] = fakeInput.keyRecords.front();
            fakeInput.keyRecords.pop_front();
        }
        *count = n;
        // The loss is reported once, together with the records that did fit. DI_BUFFEROVERFLOW is
        // a success code, so FAILED does not catch it.
        if (fakeInput.keyRecordsLost) {
            fakeInput.keyRecordsLost = false;
            return DI_BUFFEROVERFLOW;
        }
        return DI_OK;
    }
    STDMETHOD(SetDataFormat)(LPCDIDATAFORMAT) override { return Result("SetDataFormat"); }
    STDMETHOD(SetEventNotification)(HANDLE event) override
    {
        m_script.notify = event;
        return Result("SetEventNotification");
    }
    STDMETHOD(SetCooperativeLevel)(HWND, DWORD flags) override
    {
        fakeInput.cooperativeFlags = flags;
        return Result("SetCooperativeLevel");
    }
    STDMETHOD(GetObjectInfo)(LPDIDEVICEOBJECTINSTANCEA, DWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetDeviceInfo)(LPDIDEVICEINSTANCEA) override { return E_NOTIMPL; }
    STDMETHOD(RunControlPanel)(HWND, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(Initialize)(HINSTANCE, DWORD, REFGUID) override { return E_NOTIMPL; }
    STDMETHOD(CreateEffect)(REFGUID, LPCDIEFFECT, LPDIRECTINPUTEFFECT*, LPUNKNOWN) override { return E_NOTIMPL; }
    STDMETHOD(EnumEffects)(LPDIENUMEFFECTSCALLBACKA, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetEffectInfo)(LPDIEFFECTINFOA, REFGUID) override { return E_NOTIMPL; }
    STDMETHOD(GetForceFeedbackState)(LPDWORD) override { return E_NOTIMPL; }
    STDMETHOD(SendForceFeedbackCommand)(DWORD) override { return E_NOTIMPL; }
    STDMETHOD(EnumCreatedEffectObjects)(LPDIENUMCREATEDEFFECTOBJECTSCALLBACK, LPVOID, DWORD) override
    {
        return E_NOTIMPL;
    }
    STDMETHOD(Escape)(LPDIEFFESCAPE) override { return E_NOTIMPL; }
    STDMETHOD(Poll)() override { return m_script.pollFails ? DIERR_NOTACQUIRED : DI_NOEFFECT; }
    STDMETHOD(SendDeviceData)(DWORD, LPCDIDEVICEOBJECTDATA, LPDWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(EnumEffectsInFile)(LPCSTR, LPDIENUMEFFECTSINFILECALLBACK, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(WriteEffectToFile)(LPCSTR, DWORD, LPDIFILEEFFECT, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(BuildActionMap)(LPDIACTIONFORMATA, LPCSTR, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(SetActionMap)(LPDIACTIONFORMATA, LPCSTR, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetImageInfo)(LPDIDEVICEIMAGEINFOHEADERA) override { return E_NOTIMPL; }

private:
    // Private, so that outside code can end the object only through Release.
    virtual ~FakeDevice() {}
    FakeKind m_kind;
    FakeDeviceScript& m_script;
    ULONG m_refs = 1;
};

class FakeDI8 : public IDirectInput8A
{
public:
    STDMETHOD(QueryInterface)(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
    STDMETHOD_(ULONG, Release)() override
    {
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    STDMETHOD(CreateDevice)(REFGUID guid, LPDIRECTINPUTDEVICE8A* out, LPUNKNOWN) override
    {
        // A GUID that is neither the system keyboard nor the system mouse counts as the joystick,
        // including the GUID_Joystick that EnumDevices reports.
        FakeKind kind = IsEqualGUID(guid, GUID_SysKeyboard) ? FAKE_KEYBOARD
                        : IsEqualGUID(guid, GUID_SysMouse)  ? FAKE_MOUSE
                                                            : FAKE_JOYSTICK;
        *out = nullptr;
        fakeInput.Pass(std::string(kKindNames[kind]) + ".Create");
        ++fakeInput.Script(kind).creates;
        if (fakeInput.Fails(std::string(kKindNames[kind]) + ".Create"))
            return E_FAIL;
        *out = new FakeDevice(kind);
        return DI_OK;
    }
    STDMETHOD(EnumDevices)(DWORD, LPDIENUMDEVICESCALLBACKA callback, LPVOID context, DWORD) override
    {
        fakeInput.Pass("enum");
        ++fakeInput.enumerations;
        if (!fakeInput.joystickAttached)
            return DI_OK;
        DIDEVICEINSTANCEA instance;
        memset(&instance, 0, sizeof(instance));
        instance.dwSize = sizeof(instance);
        instance.guidInstance = GUID_Joystick;
        callback(&instance, context);
        return DI_OK;
    }
    STDMETHOD(GetDeviceStatus)(REFGUID) override { return E_NOTIMPL; }
    STDMETHOD(RunControlPanel)(HWND, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(Initialize)(HINSTANCE, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(FindDevice)(REFGUID, LPCSTR, LPGUID) override { return E_NOTIMPL; }
    STDMETHOD(EnumDevicesBySemantics)(LPCSTR, LPDIACTIONFORMATA, LPDIENUMDEVICESBYSEMANTICSCBA, LPVOID, DWORD) override
    {
        return E_NOTIMPL;
    }
    STDMETHOD(ConfigureDevices)(LPDICONFIGUREDEVICESCALLBACK, LPDICONFIGUREDEVICESPARAMSA, DWORD, LPVOID) override
    {
        return E_NOTIMPL;
    }

private:
    virtual ~FakeDI8() {}
    ULONG m_refs = 1;
};

}  // namespace

void FakeDirectInput::Reset()
{
    std::lock_guard<std::mutex> guard(lock);
    m_failures.clear();
    m_gates.clear();
    for (FakeDeviceScript& s : m_scripts) {
        s.acquireFailures = 0;
        s.readErrors.clear();
        s.pollFails = false;
        s.unacquireGate = nullptr;
        s.creates = 0;
        s.acquires = 0;
        s.unacquires = 0;
        s.releases = 0;
        s.reads = 0;
        s.notify = nullptr;
    }
    joystickAttached = false;
    joystickObjects.clear();
    memset(&joystickState, 0, sizeof(joystickState));
    ranges.clear();
    keyboardBufferSize = 0;
    cooperativeFlags = 0;
    enumerations = 0;
    blockedCalls = 0;
    // Upper limit in milliseconds for a wait in Pass, so a gate that is never opened delays a call
    // by 20 s instead of hanging it.
    gateMs = 20000;
    memset(keys, 0, sizeof(keys));
    keyRecords.clear();
    keySequence = 0;
    keyRecordRoom = 1023;
    keyRecordsLost = false;
    memset(&mouse, 0, sizeof(mouse));
    beforeKeyboardState = nullptr;
}

bool FakeDirectInput::Fails(const std::string& call) const
{
    auto it = m_failures.find(call);
    return it != m_failures.end() && it->second;
}

void FakeDirectInput::Pass(const std::string& call)
{
    auto it = m_gates.find(call);
    if (it == m_gates.end())
        return;
    // Raised before the wait, so a test can see that the call has arrived at the gate.
    ++blockedCalls;
    WaitForSingleObject(it->second, gateMs);
}

// Replaces the whole keyboard state and adds no buffered records, so only GetDeviceState shows the
// change. Without notify the reader is not woken.
void FakeDirectInput::SetKeys(const std::vector<int>& down, bool notify)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        memset(keys, 0, sizeof(keys));
        for (int scan : down)
            keys[scan & 0xFF] = 0x80;
    }
    // Signalled after the lock is released, so a reader that wakes at once does not run into it.
    if (notify && m_scripts[FAKE_KEYBOARD].notify)
        SetEvent(m_scripts[FAKE_KEYBOARD].notify);
}

void FakeDirectInput::ChangeKeys(const std::vector<std::pair<int, bool>>& changes)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& change : changes) {
            DIDEVICEOBJECTDATA record;
            memset(&record, 0, sizeof(record));
            record.dwOfs = (DWORD)(change.first & 0xFF);
            record.dwData = change.second ? 0x80 : 0;
            record.dwSequence = ++keySequence;
            // A full buffer drops the new record, not the oldest. With room for 2 and three
            // changes, the first two stay, the third sets keyRecordsLost, and keys still shows all
            // three.
            if (keyRecords.size() < keyRecordRoom)
                keyRecords.push_back(record);
            else
                keyRecordsLost = true;
            keys[record.dwOfs] = (uint8_t)record.dwData;
        }
    }
    if (m_scripts[FAKE_KEYBOARD].notify)
        SetEvent(m_scripts[FAKE_KEYBOARD].notify);
}

void FakeDirectInput::MoveMouse(int dx, int dy, int dz, uint8_t buttons)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        // Movement adds up until a read takes it, but buttons is the full new state: 5, binary
        // 101, presses buttons 0 and 2 and releases the rest.
        mouse.lX += dx;
        mouse.lY += dy;
        mouse.lZ += dz;
        for (int i = 0; i < 8; ++i)
            mouse.rgbButtons[i] = (buttons >> i) & 1 ? 0x80 : 0;
    }
    if (m_scripts[FAKE_MOUSE].notify)
        SetEvent(m_scripts[FAKE_MOUSE].notify);
}

HRESULT WINAPI FakeDirectInput8Create(HINSTANCE, DWORD version, REFIID, LPVOID* out, LPUNKNOWN)
{
    *out = nullptr;
    fakeInput.Pass("create");
    // A wrong version and a scripted failure return the same code, so a caller cannot tell them
    // apart.
    if (version != 0x0800 || fakeInput.Fails("create"))
        return DIERR_OLDDIRECTINPUTVERSION;
    *out = static_cast<IDirectInput8A*>(new FakeDI8());
    return DI_OK;
}
