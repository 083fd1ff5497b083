// Test hooks of the BASS stand-in, exported beside the BASS calls: a call
// trace, each channel's state, a settable clock and the mixed output.
// Shipped code never calls them; game tests use them to assert what was
// played, the layer's own tests to measure the mix.
#pragma once

#include "bass.h"

#ifdef __cplusplus
extern "C" {
#endif

// Replaces the millisecond clock BASS_Update reads (NULL: timeGetTime).
typedef DWORD(BASS_CALL* BassTraceClock)(void);
BASS_API void BASS_CALL BassTraceSetClock(BassTraceClock clock);

// Starts (nonzero) or stops recording; starting clears the call list and
// the captured output. While on, every BASS call adds one line such as
// "BASS_SamplePlayEx(0x10000001, 0, -1, 80, -101, -1) = 0x20000002", and
// every mixed frame is kept (up to 60 s; later frames are dropped).
BASS_API void BASS_CALL BassTraceEnable(BOOL on);
// Number of recorded calls.
BASS_API DWORD BASS_CALL BassTraceCallCount(void);
// Copies recorded call `index` into `text` (always terminated); its full
// length, or -1 when there is no such call.
BASS_API int BASS_CALL BassTraceGetCall(DWORD index, char* text, DWORD size);
// Moves up to `frames` captured stereo frames (left, right) into `out` and
// drops them from the capture; the number moved.
BASS_API DWORD BASS_CALL BassTraceReadOutput(short* out, DWORD frames);

typedef struct BASSTRACE_CHANNEL
{
    DWORD sample;  // the sample played (0 for a music)
    BOOL playing;  // 1 while it advances
    BOOL loop;
    DWORD position;  // frames played from the sample's start (a music: 0)
    DWORD freq;      // Hz (a music: the mixing rate)
    DWORD volume;    // 0..100
    int pan;         // -100..100
    BOOL is3d;       // 3-D processing applies
    BASS_3DVECTOR pos;
    float gainLeft;  // the last gains applied in the mix, 0..1
    float gainRight;
} BASSTRACE_CHANNEL;

// The state of a channel or music; FALSE when the handle is not live.
BASS_API BOOL BASS_CALL BassTraceGetChannel(DWORD handle, BASSTRACE_CHANNEL* state);
// Number of sample channels that exist (playing ones and none other).
BASS_API DWORD BASS_CALL BassTraceChannelCount(void);

#ifdef __cplusplus
}
#endif
