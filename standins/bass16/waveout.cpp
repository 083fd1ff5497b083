// The wave-out output without a thread: BASS_Update polls the ring of
// device buffers and refills those the device has played.
#include "bass_local.h"

#include <windows.h>
#include <mmsystem.h>
#include <stdio.h>

namespace bass {

namespace {
const int kBufferCount = 8;
const uint32_t kBufferFrames = 1024;
}  // namespace

struct WaveOut
{
    HWAVEOUT device = nullptr;
    WAVEHDR headers[kBufferCount] = {};
    std::vector<int16_t> buffers[kBufferCount];
    int next = 0;  // the buffer to queue next: the device plays them in order
};

namespace {

void Release(WaveOut* w)
{
    if (w->device) {
        waveOutReset(w->device);
        for (int i = 0; i < kBufferCount; ++i) {
            if (w->headers[i].dwFlags & WHDR_PREPARED)
                waveOutUnprepareHeader(w->device, &w->headers[i], sizeof(WAVEHDR));
        }
        waveOutClose(w->device);
    }
    delete w;
}

bool PrepareBuffers(WaveOut* w)
{
    for (int i = 0; i < kBufferCount; ++i) {
        w->buffers[i].assign(kBufferFrames * 2, 0);
        w->headers[i].lpData = reinterpret_cast<LPSTR>(w->buffers[i].data());
        w->headers[i].dwBufferLength = DWORD(kBufferFrames * 4);
        if (waveOutPrepareHeader(w->device, &w->headers[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            return false;
        // Not queued yet: free for the first feed.
        w->headers[i].dwFlags |= WHDR_DONE;
    }
    return true;
}

}  // namespace

WaveOut* WaveOutOpen(int device, uint32_t rate, const char** why)
{
    static char reason[64];
    if (waveOutGetNumDevs() == 0) {
        *why = "no wave-out device";
        return nullptr;
    }
    WaveOut* w = new WaveOut;
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = rate * 4;
    UINT id = device < 0 ? WAVE_MAPPER : UINT(device);
    MMRESULT r = waveOutOpen(&w->device, id, &format, 0, 0, CALLBACK_NULL);
    if (r != MMSYSERR_NOERROR) {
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
    return w;
}

void WaveOutClose(WaveOut* w)
{
    if (w)
        Release(w);
}

uint32_t WaveOutFeed(WaveOut* w, FillFunction fill, void* context)
{
    uint32_t queued = 0;
    for (int n = 0; n < kBufferCount; ++n) {
        const int i = w->next;
        WAVEHDR& h = w->headers[i];
        if (!(h.dwFlags & WHDR_DONE))
            break;
        fill(w->buffers[i].data(), kBufferFrames, context);
        h.dwFlags &= ~WHDR_DONE;
        if (waveOutWrite(w->device, &h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            // Keep it free for the next feed rather than lose the buffer.
            h.dwFlags |= WHDR_DONE;
            Log("waveOutWrite failed");
            break;
        }
        queued += kBufferFrames;
        w->next = (i + 1) % kBufferCount;
    }
    return queued;
}

uint32_t WaveOutLatency(const WaveOut* w, uint32_t rate)
{
    return uint32_t(uint64_t(kBufferCount) * kBufferFrames * 1000 / rate);
}

}  // namespace bass
