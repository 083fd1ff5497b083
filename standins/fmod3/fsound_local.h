// Private to the FSOUND layer: the wave-out output and the log line.
#pragma once

#include <stdint.h>

namespace fsound {

// Writes one line "fmod3: <text>" to stderr.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Fills `frames` stereo 16-bit frames with the current mix; called by the
// wave-out worker thread.
typedef void (*FillFunction)(int16_t* out, uint32_t frames);

struct WaveOut;

// Opens the wave-out device at `rate` (16-bit stereo) and starts its worker
// thread, which keeps the device fed through `fill`. NULL when no device
// opens, with `why` naming the cause (the caller logs it).
WaveOut* WaveOutOpen(uint32_t rate, FillFunction fill, const char** why);
// Signals the worker to stop, joins it and closes the device. The caller
// must not hold the lock that `fill` takes.
void WaveOutClose(WaveOut* out);

}  // namespace fsound
