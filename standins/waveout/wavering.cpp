/*
 * Plays 16-bit stereo PCM through a fixed set of wave-out buffers whose state lives in the header
 * flags. Opening prepares every buffer and marks it done; the user then looks for a free buffer,
 * fills it and queues it, and the driver marks it done again after playing. Closing takes back
 * whatever is still queued before it unprepares the headers.
 */
#include "wavering.h"

#include <stdio.h>

namespace {

const DWORD BYTES_PER_FRAME = 4;  // 16-bit stereo

bool PrepareBuffers(WaveRing* ring, int count)
{
    ring->headers.assign(count, WAVEHDR{});
    // Two samples a frame: 1024 frames need 2048 samples, which is 4096 bytes. The driver gets
    // pointers into both vectors, so neither may be resized while the device is open.
    ring->buffers.assign(count, std::vector<int16_t>(ring->frames * 2, 0));
    for (int i = 0; i < count; ++i) {
        WAVEHDR& h = ring->headers[i];
        h.lpData = reinterpret_cast<LPSTR>(ring->buffers[i].data());
        h.dwBufferLength = DWORD(ring->frames * BYTES_PER_FRAME);
        if (waveOutPrepareHeader(ring->device, &h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            return false;
        // Not queued yet: free for the first fill.
        h.dwFlags |= WHDR_DONE;
    }
    return true;
}

}  // namespace

bool WaveRingOpen(WaveRing* ring, UINT id, uint32_t rate, int count, uint32_t frames, DWORD_PTR callback,
                  DWORD flags, const char** why)
{
    static char reason[64];
    if (waveOutGetNumDevs() == 0) {
        *why = "no wave-out device";
        return false;
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = WORD(BYTES_PER_FRAME);
    format.nAvgBytesPerSec = rate * BYTES_PER_FRAME;
    ring->frames = frames;
    MMRESULT r = waveOutOpen(&ring->device, id, &format, callback, 0, flags);
    if (r != MMSYSERR_NOERROR) {
        snprintf(reason, sizeof(reason), "waveOutOpen failed with error %u", unsigned(r));
        *why = reason;
        // A null device marks the ring as closed, which makes a later WaveRingClose do nothing.
        ring->device = nullptr;
        return false;
    }
    if (!PrepareBuffers(ring, count)) {
        *why = "waveOutPrepareHeader failed";
        // Preparation may have stopped halfway; WaveRingClose unprepares only the headers that
        // carry the prepared flag.
        WaveRingClose(ring);
        return false;
    }
    return true;
}

void WaveRingClose(WaveRing* ring)
{
    if (!ring->device)
        return;
    // Reset hands back all queued buffers; a header still in the queue cannot be unprepared.
    waveOutReset(ring->device);
    for (WAVEHDR& h : ring->headers) {
        if (h.dwFlags & WHDR_PREPARED)
            waveOutUnprepareHeader(ring->device, &h, sizeof(WAVEHDR));
    }
    waveOutClose(ring->device);
    ring->device = nullptr;
}

bool WaveRingFree(const WaveRing& ring, int i) { return (ring.headers[i].dwFlags & WHDR_DONE) != 0; }

bool WaveRingQueue(WaveRing* ring, int i)
{
    WAVEHDR& h = ring->headers[i];
    // Cleared before the write, because the driver may set it from its own thread as soon as the
    // buffer has played.
    h.dwFlags &= ~WHDR_DONE;
    if (waveOutWrite(ring->device, &h, sizeof(WAVEHDR)) == MMSYSERR_NOERROR)
        return true;
    h.dwFlags |= WHDR_DONE;
    return false;
}
