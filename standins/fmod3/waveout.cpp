// The wave-out output: a worker thread keeps a ring of device buffers full.
// It waits on the device's completion event and a stop event, never
// holding a lock while it waits, and is joined on close.
#include "fsound_local.h"

#include <windows.h>
#include <mmsystem.h>
#include <stdio.h>

#include <vector>

namespace fsound {

namespace {
const int BUFFER_COUNT = 4;
const uint32_t BUFFER_FRAMES = 1024;
const DWORD JOIN_TIMEOUT_MS = 2000;
}  // namespace

struct WaveOut
{
    HWAVEOUT device = nullptr;
    HANDLE doneEvent = nullptr;
    HANDLE stopEvent = nullptr;
    HANDLE thread = nullptr;
    FillFunction fill = nullptr;
    WAVEHDR headers[BUFFER_COUNT] = {};
    std::vector<int16_t> buffers[BUFFER_COUNT];
};

namespace {

void Submit(WaveOut* w, int i)
{
    w->fill(w->buffers[i].data(), BUFFER_FRAMES);
    w->headers[i].dwFlags &= ~WHDR_DONE;
    waveOutWrite(w->device, &w->headers[i], sizeof(WAVEHDR));
}

DWORD WINAPI WorkerMain(void* param)
{
    WaveOut* w = static_cast<WaveOut*>(param);
    for (int i = 0; i < BUFFER_COUNT; ++i)
        Submit(w, i);
    HANDLE events[2] = {w->stopEvent, w->doneEvent};
    for (;;) {
        DWORD r = WaitForMultipleObjects(2, events, FALSE, 200);
        if (r == WAIT_OBJECT_0 || r == WAIT_FAILED)
            return 0;
        for (int i = 0; i < BUFFER_COUNT; ++i) {
            if (w->headers[i].dwFlags & WHDR_DONE)
                Submit(w, i);
        }
    }
}

void Release(WaveOut* w)
{
    if (w->device) {
        waveOutReset(w->device);
        for (int i = 0; i < BUFFER_COUNT; ++i) {
            if (w->headers[i].dwFlags & WHDR_PREPARED)
                waveOutUnprepareHeader(w->device, &w->headers[i], sizeof(WAVEHDR));
        }
        waveOutClose(w->device);
    }
    if (w->doneEvent)
        CloseHandle(w->doneEvent);
    if (w->stopEvent)
        CloseHandle(w->stopEvent);
    delete w;
}

bool PrepareBuffers(WaveOut* w)
{
    for (int i = 0; i < BUFFER_COUNT; ++i) {
        w->buffers[i].assign(BUFFER_FRAMES * 2, 0);
        w->headers[i].lpData = reinterpret_cast<LPSTR>(w->buffers[i].data());
        w->headers[i].dwBufferLength = DWORD(BUFFER_FRAMES * 4);
        if (waveOutPrepareHeader(w->device, &w->headers[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            return false;
    }
    return true;
}

}  // namespace

WaveOut* WaveOutOpen(uint32_t rate, FillFunction fill, const char** why)
{
    static char reason[64];
    if (waveOutGetNumDevs() == 0) {
        *why = "no wave-out device";
        return nullptr;
    }
    WaveOut* w = new WaveOut;
    w->fill = fill;
    w->doneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    w->stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = rate * 4;
    MMRESULT r = waveOutOpen(&w->device, WAVE_MAPPER, &format, DWORD_PTR(w->doneEvent), 0, CALLBACK_EVENT);
    if (r != MMSYSERR_NOERROR || !w->doneEvent || !w->stopEvent) {
        snprintf(reason, sizeof(reason), "waveOutOpen failed with error %u", unsigned(r));
        *why = reason;
        w->device = nullptr;
        Release(w);
        return nullptr;
    }
    if (!PrepareBuffers(w)) {
        *why = "waveOutPrepareHeader failed";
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
