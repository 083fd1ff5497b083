// A ring of wave-out buffers of 16-bit stereo PCM on one device, shared by
// the sound stand-ins: opening the device, preparing, queueing and
// releasing the buffers. Who fills the ring, and on which thread, is the
// user's business; the ring itself logs nothing and returns its reasons.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <stdint.h>

#include <vector>

struct WaveRing
{
    HWAVEOUT device = nullptr;
    uint32_t frames = 0;  // frames a buffer
    std::vector<WAVEHDR> headers;
    std::vector<std::vector<int16_t>> buffers;
};

// Opens device id (WAVE_MAPPER: the default) at rate with count buffers of
// frames frames each, all free (marked done) until queued. callback and
// flags go to waveOutOpen (CALLBACK_NULL, or CALLBACK_EVENT with the event).
// False with a reason in *why (text that stays valid until the next open)
// when there is no device or it cannot be opened or prepared; the ring is
// then closed again.
bool WaveRingOpen(WaveRing* ring, UINT id, uint32_t rate, int count, uint32_t frames, DWORD_PTR callback,
                  DWORD flags, const char** why);

// Stops the device, unprepares the buffers and closes the device; a ring
// that never opened is left as it is.
void WaveRingClose(WaveRing* ring);

// Whether buffer i is free: never queued, or played to its end.
bool WaveRingFree(const WaveRing& ring, int i);

// Queues buffer i (already filled). False when waveOutWrite refuses it; it
// then stays free for the next try.
bool WaveRingQueue(WaveRing* ring, int i);
