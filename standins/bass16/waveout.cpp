// The wave-out output without a thread: BASS_Update polls the ring of
// device buffers and refills those the device has played.
#include "bass_local.h"

#include "wavering.h"

namespace bass {

namespace {
const int kBufferCount = 8;
const uint32_t kBufferFrames = 1024;
}  // namespace

struct WaveOut
{
    WaveRing ring;
    int next = 0;  // the buffer to queue next: the device plays them in order
};

WaveOut* WaveOutOpen(int device, uint32_t rate, const char** why)
{
    WaveOut* w = new WaveOut;
    UINT id = device < 0 ? WAVE_MAPPER : UINT(device);
    if (!WaveRingOpen(&w->ring, id, rate, kBufferCount, kBufferFrames, 0, CALLBACK_NULL, why)) {
        delete w;
        return nullptr;
    }
    return w;
}

void WaveOutClose(WaveOut* w)
{
    if (!w)
        return;
    WaveRingClose(&w->ring);
    delete w;
}

uint32_t WaveOutFeed(WaveOut* w, FillFunction fill, void* context)
{
    uint32_t queued = 0;
    for (int n = 0; n < kBufferCount; ++n) {
        const int i = w->next;
        if (!WaveRingFree(w->ring, i))
            break;
        fill(w->ring.buffers[i].data(), kBufferFrames, context);
        if (!WaveRingQueue(&w->ring, i)) {
            // Kept free for the next feed rather than lost.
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
