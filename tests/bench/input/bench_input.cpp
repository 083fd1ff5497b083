// The input benchmark on Wine's DirectInput 8 under the test display: keys
// sent to the process with SendInput, and for each the delay from
// DirectInput's own time stamp of the key to the event being in the
// module's ring, side by side with the raw path (a second, non-exclusive
// keyboard device whose buffered data a waiting thread reads at once).
// The worker's own share (DI stamp -> its keyboard read, the event's time)
// is printed apart from the main thread's polling. Also the worker's CPU
// time per idle second.
//
//   bench_input [keys]     (200 by default)
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "enginecore.h"
#include "frametimer.h"
#include "input_local.h"
#include "process_end.h"
#include "send_key.h"
#include "stringkvx.h"

namespace {

// Each simulated key press is observed twice: by the input module, whose ring the main thread
// polls, and by RawReader, a thread that sleeps until DirectInput signals its own device. The
// reader records its stamps in the shared raw record, and main pairs the newest entry with the
// event it found in the ring. That pairing holds only while raw.count equals the number of keys
// measured, so a key missed on either side is taken out of both. The raw device is opened after
// the module reports DirectInput ready and closed before the module and window go.
const int kMaxKeys = 4000;

// The reader thread fills a slot of stamp and seen first and raises count afterwards, so main
// finds complete entries below the count it loads. The arrays are fixed in size, which is why main
// limits the number of keys to kMaxKeys.
struct RawKeyboard
{
    IDirectInput8A* di = nullptr;
    IDirectInputDevice8A* device = nullptr;
    HANDLE notify = nullptr;
    HANDLE stop = nullptr;
    HANDLE thread = nullptr;
    std::atomic<int> count{0};
    DWORD stamp[kMaxKeys] = {};  // DirectInput's time stamp of each press
    DWORD seen[kMaxKeys] = {};   // when the raw reader had it
};

RawKeyboard raw;

// Runs until stop is signalled. Stop is first in the wait list, so it wins when both events are
// set, and any result other than notify ends the loop.
DWORD WINAPI RawReader(void*)
{
    HANDLE waits[2] = {raw.stop, raw.notify};
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        DIDEVICEOBJECTDATA data[32];
        // In: room for 32 events. Out: the number actually read.
        DWORD n = 32;
        if (FAILED(raw.device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &n, 0)))
            continue;
        DWORD now = GetTickCount();
        for (DWORD i = 0; i < n; ++i) {
            int k = raw.count.load();
            // The high bit marks a press; releases are read but not counted, so one key sent adds
            // one entry.
            if ((data[i].dwData & 0x80) && k < kMaxKeys) {
                raw.stamp[k] = data[i].dwTimeStamp;
                raw.seen[k] = now;
                raw.count = k + 1;
            }
        }
    }
    return 0;
}

// Buffer size and notification are set before Acquire because DirectInput refuses to change them
// on an acquired device. The thread starts last, since it uses the device and both events at once.
bool OpenRaw(HWND window)
{
    if (FAILED(DirectInput8Create(GetModuleHandleA(nullptr), 0x0800, IID_IDirectInput8A,
                                  reinterpret_cast<void**>(&raw.di), nullptr)) ||
        FAILED(raw.di->CreateDevice(GUID_SysKeyboard, &raw.device, nullptr)) ||
        FAILED(raw.device->SetDataFormat(&c_dfDIKeyboard)) ||
        FAILED(raw.device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND)))
        return false;
    DIPROPDWORD size = {};
    size.diph.dwSize = sizeof(size);
    size.diph.dwHeaderSize = sizeof(size.diph);
    size.diph.dwHow = DIPH_DEVICE;
    // A keyboard device has no event buffer by default, and GetDeviceData needs one.
    size.dwData = 256;
    // Auto-reset: each wake-up consumes the signal, so the reader sleeps again until new input
    // arrives.
    raw.notify = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    raw.stop = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (FAILED(raw.device->SetProperty(DIPROP_BUFFERSIZE, &size.diph)) ||
        FAILED(raw.device->SetEventNotification(raw.notify)) || FAILED(raw.device->Acquire()))
        return false;
    raw.thread = CreateThread(nullptr, 0, RawReader, nullptr, 0, nullptr);
    return raw.thread != nullptr;
}

// Needs a successful OpenRaw. The reader gets up to two seconds to leave its loop before the
// device it reads from is released.
void CloseRaw()
{
    SetEvent(raw.stop);
    WaitForSingleObject(raw.thread, 2000);
    raw.device->Unacquire();
    raw.device->Release();
    raw.di->Release();
}

// Empties this thread's message queue without blocking, so it can be called inside the polling
// loops.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

uint32_t TickClock() { return GetTickCount(); }

// The list must not be empty, or n - 1 wraps round. It is passed by value, so sorting leaves the
// caller's order alone. With 200 delays the median is index 100, the 99th percentile index 198 and
// the maximum index 199.
void Report(const char* what, std::vector<long> delays)
{
    std::sort(delays.begin(), delays.end());
    size_t n = delays.size();
    printf("%-28s median %ld ms, 99th percentile %ld ms, max %ld ms (%zu keys)\n", what, delays[n / 2],
           delays[std::min(n - 1, n * 99 / 100)], delays[n - 1], n);
}

double ThreadMs(HANDLE thread)
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user))
        return -1;
    // FILETIME counts units of 100 ns, so 25,000 units become 2.5 ms.
    auto ms = [](FILETIME t) { return (double)(((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime) / 1e4; };
    return ms(kernel) + ms(user);
}

void Log(const String& line) { printf("input: %s\n", line.text()); }

}  // namespace

int main(int argc, char** argv)
{
    int keys = argc > 1 ? atoi(argv[1]) : 200;
    keys = std::max(1, std::min(keys, kMaxKeys));
    HWND window = CreateWindowExA(0, "STATIC", "input bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240, nullptr,
                                  nullptr, nullptr, nullptr);
    SetForegroundWindow(window);
    // The module's time stamps on the same clock as DirectInput's.
    FrameTimer timer(TickClock);
    // The timer and window are put in the engine core before Init is handed a pointer to it.
    engineCore.m_services.m_timer = &timer;
    engineCore.m_mainWnd = reinterpret_cast<HWND__*>(window);
    DiInputModule* module = static_cast<DiInputModule*>(CreateInputModule());
    if (!module || !module->Init(&engineCore, Log))
        return 1;
    // Gives the module about five seconds to bring DirectInput up, handling messages meanwhile.
    for (int i = 0; i < 5000 && !module->m_directInput.load(); ++i, Sleep(1))
        Pump();
    if (!module->m_directInput.load() || !OpenRaw(window)) {
        printf("bench_input: DirectInput set-up failed\n");
        return 1;
    }

    std::vector<long> moduleDelays, readDelays, rawDelays;
    int missed = 0;
    for (int k = 0; k < keys; ++k) {
        // Neighbouring keys have different scan codes, so a late event of the previous key is not
        // taken for this one.
        WORD scan = (WORD)(16 + k % 10);  // q..p
        SendKey(scan, false);
        DWORD start = GetTickCount();
        DWORD inRing = 0, readAt = 0;
        bool found = false;
        // Gives up on a key after 500 ms; the unsigned difference stays right when the tick count
        // wraps.
        while (!found && GetTickCount() - start < 500) {
            KeyChar ch;
            uint8_t s, pressed;
            float time;
            // Drains the ring completely, passing over releases and other keys.
            while (module->GetKeyEvent(&ch, &s, &pressed, &time, true))
                if (s == scan && pressed) {
                    // This is when polling found the event, while the event's own time tells when
                    // the worker read it; the two delays are reported separately.
                    inRing = GetTickCount();
                    readAt = (DWORD)time;
                    found = true;
                }
            Pump();
            SwitchToThread();
        }
        // Holds the key for about 60 ms, which also lets the raw reader record the press before
        // the counts are compared.
        for (int t = 0; t < 60; t += 5, Sleep(5))
            Pump();
        SendKey(scan, true);
        for (int t = 0; t < 30; t += 5, Sleep(5))
            Pump();
        // Drops the release and anything else left over, so the next key starts with an empty
        // ring.
        module->ClearKeyEvents();
        // A key counts only if both paths saw it. Say key 5 is the first the module misses while
        // the raw reader has 6 entries: missed becomes 1 and count goes back to 5, so the next
        // press overwrites the orphaned slot.
        if (!found || raw.count.load() != k + 1 - missed) {
            ++missed;
            if (raw.count.load() > k + 1 - missed)
                raw.count = k + 1 - missed;
            continue;
        }
        int r = raw.count.load() - 1;
        moduleDelays.push_back((long)(inRing - raw.stamp[r]));
        readDelays.push_back((long)(readAt - raw.stamp[r]));
        rawDelays.push_back((long)(raw.seen[r] - raw.stamp[r]));
    }
    // Report and the means below need at least one measurement.
    if (moduleDelays.empty()) {
        printf("bench_input: no key arrived\n");
        return 1;
    }
    printf("keys sent %d, measured %zu, missed %d\n", keys, moduleDelays.size(), missed);
    Report("module (DI stamp -> ring):", moduleDelays);
    Report("worker (DI stamp -> read):", readDelays);
    Report("raw (DI stamp -> buffer):", rawDelays);
    long moduleSum = 0, rawSum = 0;
    // The lists grow together in the loop above, so one index fits both.
    for (size_t i = 0; i < moduleDelays.size(); ++i)
        moduleSum += moduleDelays[i], rawSum += rawDelays[i];
    printf("mean delay module %.2f ms, raw %.2f ms\n", (double)moduleSum / moduleDelays.size(),
           (double)rawSum / rawDelays.size());

    // No more keys are sent, so each one-second difference is the CPU time a thread spends merely
    // waiting for input.
    double before = ThreadMs(module->m_threadH);
    Sleep(1000);
    double idle = ThreadMs(module->m_threadH) - before;
    double rawBefore = ThreadMs(raw.thread);
    Sleep(1000);
    double rawIdle = ThreadMs(raw.thread) - rawBefore;
    printf("idle CPU per second: module worker %.3f ms, raw reader %.3f ms\n", idle, rawIdle);

    CloseRaw();
    module->Release();
    DestroyWindow(window);
    EndTestProcess(0);
}
