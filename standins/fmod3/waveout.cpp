// The wave-out output: a worker thread keeps a ring of device buffers full.
// It waits on the device's completion event and a stop event, never
// holding a lock while it waits, and is joined on close.
#include "fsound_local.h"

#include <stdio.h>

#include "wavering.h"

namespace fsound {

namespace {
const int BUFFER_COUNT = 4;
const uint32_t BUFFER_FRAMES = 1024;
const DWORD JOIN_TIMEOUT_MS = 2000;
}  // namespace

struct WaveOut
{
    WaveRing ring;
    HANDLE doneEvent = nullptr;
    HANDLE stopEvent = nullptr;
    HANDLE thread = nullptr;
    FillFunction fill = nullptr;
};

namespace {

// Fills and queues every buffer the device has played (at the start: all).
void SubmitFree(WaveOut* w)
{
    for (int i = 0; i < BUFFER_COUNT; ++i) {
        if (WaveRingFree(w->ring, i)) {
            w->fill(w->ring.buffers[i].data(), BUFFER_FRAMES);
            WaveRingQueue(&w->ring, i);
        }
    }
}

DWORD WINAPI WorkerMain(void* param)
{
    WaveOut* w = static_cast<WaveOut*>(param);
    SubmitFree(w);
    HANDLE events[2] = {w->stopEvent, w->doneEvent};
    for (;;) {
        DWORD r = WaitForMultipleObjects(2, events, FALSE, 200);
        if (r == WAIT_OBJECT_0 || r == WAIT_FAILED)
            return 0;
        SubmitFree(w);
    }
}

void Release(WaveOut* w)
{
    WaveRingClose(&w->ring);
    if (w->doneEvent)
        CloseHandle(w->doneEvent);
    if (w->stopEvent)
        CloseHandle(w->stopEvent);
    delete w;
}

}  // namespace

WaveOut* WaveOutOpen(uint32_t rate, FillFunction fill, const char** why)
{
    static char reason[64];
    WaveOut* w = new WaveOut;
    w->fill = fill;
    w->doneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    w->stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!w->doneEvent || !w->stopEvent) {
        snprintf(reason, sizeof(reason), "CreateEvent failed with error %lu", GetLastError());
        *why = reason;
        Release(w);
        return nullptr;
    }
    if (!WaveRingOpen(&w->ring, WAVE_MAPPER, rate, BUFFER_COUNT, BUFFER_FRAMES, DWORD_PTR(w->doneEvent),
                      CALLBACK_EVENT, why)) {
        Release(w);
        return nullptr;
    }
    w->thread = CreateThread(nullptr, 0, WorkerMain, w, 0, nullptr);
    if (!w->thread) {
        snprintf(reason, sizeof(reason), "CreateThread failed with error %lu", GetLastError());
        *why = reason;
        Release(w);
        return nullptr;
    }
    return w;
}

void WaveOutClose(WaveOut* w)
{
    if (!w)
        return;
    SetEvent(w->stopEvent);
    if (WaitForSingleObject(w->thread, JOIN_TIMEOUT_MS) != WAIT_OBJECT_0) {
        // The worker still uses the buffers: leave them allocated.
        Log("wave-out worker did not stop within %lu ms", JOIN_TIMEOUT_MS);
        return;
    }
    CloseHandle(w->thread);
    Release(w);
}

}  // namespace fsound
