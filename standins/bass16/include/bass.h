// BASS 1.6 stand-in: samples, 3-D sound and tracker music mixed in software.
//
// What it offers, with the library's version 1.6 meaning: BASS_Init opens
// an output (device -1 the default wave-out device, 0.. a numbered one, -2
// the no-sound device that always opens); samples are PCM WAV (8 or 16
// bits) or Ogg Vorbis files loaded from memory or a file; each playback of
// a sample is a channel with its own volume, pan, frequency and looping, 3-D
// channels are attenuated and panned from the listener; tracker music (MOD,
// MTM, S3M, XM, IT) plays through libxmp. Everything is mixed at the rate given
// to BASS_Init into 16-bit stereo.
//
// Timing: the library runs no thread of its own. BASS_Update moves playback
// on by the time passed since the previous update (the millisecond clock,
// timeGetTime) and feeds the device; without a device the mix goes nowhere
// but every channel still advances, plays to its end and is freed, in real
// time. Nothing advances before BASS_Start or after BASS_Stop.
//
// Handles: samples, channels and musics are nonzero 32-bit handles, never
// reused while the library is initialised; a music handle is also a
// channel handle (BASS_ChannelStop, BASS_ChannelSetAttributes). A channel
// whose one-shot playback ended is freed and its handle is no longer valid.
//
// Failures: a call that cannot be honoured returns FALSE, 0 or -1, sets the
// code read by BASS_ErrorGetCode and writes one line "bass: ..." to stderr
// (an identical line repeated at once is not written again). A successful
// call sets the code to BASS_OK. Every call is safe from any thread, and
// BASS_Stop, BASS_Free and BASS_Update are safe without BASS_Init and when
// called twice.
//
// Left out: hardware buffers, EAX, Doppler (listener and source velocities
// are kept but not applied), cones (the sample's angles are kept but not
// applied), streams, recording, CD audio and the calls not declared here.
#pragma once

#include <windows.h>

#ifdef BASS16_BUILD
#define BASS_API __declspec(dllexport)
#else
#define BASS_API __declspec(dllimport)
#endif
#define BASS_CALL __stdcall

#ifdef __cplusplus
extern "C" {
#endif

typedef DWORD HSAMPLE;   // a loaded sample
typedef DWORD HCHANNEL;  // one playback of a sample
typedef DWORD HMUSIC;    // a loaded tracker music (also a channel)

// BASS_GetVersion's result: version 1.6 (high word 6, low word 1).
#define BASS_VERSION 0x60001

// Error codes (BASS_ErrorGetCode).
#define BASS_OK 0
#define BASS_ERROR_MEM 1        // out of memory
#define BASS_ERROR_FILEOPEN 2   // the file could not be opened or read
#define BASS_ERROR_DRIVER 3     // no output driver could be opened
#define BASS_ERROR_HANDLE 5     // not a valid sample, channel or music
#define BASS_ERROR_FORMAT 6     // unsupported or damaged sound data
#define BASS_ERROR_POSITION 7   // a start position beyond the sample
#define BASS_ERROR_INIT 8       // BASS_Init has not been called
#define BASS_ERROR_START 9      // BASS_Start has not been called
#define BASS_ERROR_ALREADY 14   // already initialised
#define BASS_ERROR_NOCHAN 18    // no free channel
#define BASS_ERROR_ILLPARAM 20  // an illegal parameter
#define BASS_ERROR_NO3D 21      // no 3-D support (or not a 3-D sample)
#define BASS_ERROR_DEVICE 23    // no such device
#define BASS_ERROR_UNKNOWN (-1)

// BASS_Init devices and flags.
#define BASS_DEVICE_DEFAULT (-1)
#define BASS_DEVICE_NOSOUND (-2)
#define BASS_DEVICE_3D 4          // 3-D sound (needed for 3-D samples on a real device)
#define BASS_DEVICE_LEAVEVOL 32   // leave the system volume alone (always so here)
#define BASS_DEVICE_NOTHREAD 128  // no update thread (never one here: call BASS_Update)
#define BASS_DEVICE_LATENCY 256   // measure the latency (reported in BASS_INFO)

// Sample flags (BASS_SampleLoad, BASS_SAMPLE::flags).
#define BASS_SAMPLE_8BITS 1            // not supported: refused with BASS_ERROR_ILLPARAM
#define BASS_SAMPLE_MONO 2             // mix a stereo file down to mono on load
#define BASS_SAMPLE_LOOP 4             // loop by default
#define BASS_SAMPLE_3D 8               // a 3-D sample (stereo data is mixed down)
#define BASS_SAMPLE_SOFTWARE 16        // software mixing (always so here)
#define BASS_SAMPLE_MUTEMAX 32         // silent at and beyond the maximum distance
#define BASS_SAMPLE_VAM 64             // voice management (no hardware voices: no effect)
#define BASS_SAMPLE_OVER_VOL 0x10000   // at max playbacks, replace the quietest
#define BASS_SAMPLE_OVER_POS 0x20000   // at max playbacks, replace the oldest (the default)
#define BASS_SAMPLE_OVER_DIST 0x30000  // at max playbacks, replace the farthest 3-D one

// Music flags (BASS_MusicLoad).
#define BASS_MUSIC_LOOP 4  // loop the music

// 3-D modes (BASS_SAMPLE::mode3d).
#define BASS_3DMODE_NORMAL 0    // position in world space
#define BASS_3DMODE_RELATIVE 1  // position relative to the listener
#define BASS_3DMODE_OFF 2       // no 3-D processing: plays like a plain sample

typedef struct BASS_INFO
{
    DWORD size;      // set to sizeof(BASS_INFO) (48) before BASS_GetInfo
    DWORD flags;     // device capabilities (DSCAPS_*); bit 5 emulated driver, bit 6 certified
    DWORD hwsize;    // hardware sample memory in bytes (0: software only)
    DWORD hwfree;    // free hardware sample memory
    DWORD freesam;   // free hardware sample slots
    DWORD free3d;    // free hardware 3-D sample slots
    DWORD minrate;   // minimum sample rate
    DWORD maxrate;   // maximum sample rate
    BOOL eax;        // EAX available (never)
    DWORD reserved;  // zero
    DWORD dsver;     // DirectSound version the output corresponds to
    DWORD latency;   // delay in ms from a play call to hearing it
} BASS_INFO;

typedef struct BASS_SAMPLE
{
    DWORD freq;      // default rate, 100..100000 Hz
    DWORD volume;    // default volume, 0..100
    int pan;         // default pan, -100 (left) .. 100 (right)
    DWORD flags;     // BASS_SAMPLE_* (LOOP, MUTEMAX, VAM and OVER_* may be changed)
    DWORD length;    // length in bytes of the decoded 16-bit data (read only)
    DWORD max;       // simultaneous playbacks, 1..65535
    DWORD mode3d;    // BASS_3DMODE_*
    float mindist;   // distance of full volume (> 0)
    float maxdist;   // distance beyond which it grows no quieter (>= mindist)
    DWORD iangle;    // inside cone angle, 0..360 (kept, not applied)
    DWORD oangle;    // outside cone angle, 0..360 (kept, not applied)
    DWORD outvol;    // volume outside the cone, 0..100 (kept, not applied)
    DWORD vam;       // voice management flags (kept, no effect)
    DWORD priority;  // voice priority (kept, no effect)
} BASS_SAMPLE;

typedef struct BASS_3DVECTOR
{
    float x, y, z;  // left-handed: x right, y up, z forward
} BASS_3DVECTOR;

// The library's version, BASS_VERSION.
BASS_API DWORD BASS_CALL BASS_GetVersion(void);
// The code of the calling thread's last call (BASS_OK after a success).
BASS_API int BASS_CALL BASS_ErrorGetCode(void);

// Opens the output at `freq` Hz (8000..48000). Device -2 (no sound) always
// opens, with 3-D, whatever the flags. FALSE with BASS_ERROR_ALREADY,
// BASS_ERROR_DEVICE, BASS_ERROR_DRIVER (no device opened) or
// BASS_ERROR_ILLPARAM (rate).
BASS_API BOOL BASS_CALL BASS_Init(int device, DWORD freq, DWORD flags, HWND win);
// Fills `info`; its size field must be 48 (else BASS_ERROR_ILLPARAM).
BASS_API BOOL BASS_CALL BASS_GetInfo(BASS_INFO* info);
// Starts (or resumes) the output: playback advances from now on.
BASS_API BOOL BASS_CALL BASS_Start(void);
// Stops the output and every playing channel and music.
BASS_API BOOL BASS_CALL BASS_Stop(void);
// Closes the output and frees every sample, channel and music.
BASS_API BOOL BASS_CALL BASS_Free(void);
// Moves playback on by the time since the previous update and feeds the
// device. Without BASS_Start it only notes the time.
BASS_API BOOL BASS_CALL BASS_Update(void);

// 3-D factors: distance (units per metre), roll-off (0..10, 1 = real
// world) and Doppler (0..10); a negative value leaves that factor. They
// take effect at BASS_Apply3D.
BASS_API BOOL BASS_CALL BASS_Set3DFactors(float distf, float rollf, float doppf);
// The listener: position, velocity, front and top vectors; NULL leaves one.
// Takes effect at BASS_Apply3D.
BASS_API BOOL BASS_CALL BASS_Set3DPosition(const BASS_3DVECTOR* pos, const BASS_3DVECTOR* vel,
                                           const BASS_3DVECTOR* front, const BASS_3DVECTOR* top);
// Applies the pending 3-D factors and listener.
BASS_API void BASS_CALL BASS_Apply3D(void);

// Loads a WAV or Ogg Vorbis sample: from memory when `mem` (the bytes at
// `file` + `offset`, `length` of them) or from the file named by `file`
// (`length` 0 = to its end). `max` playbacks at once (1..65535). 0 with
// BASS_ERROR_FORMAT (unsupported or damaged data), BASS_ERROR_FILEOPEN,
// BASS_ERROR_NO3D (3-D on a device opened without 3-D), BASS_ERROR_ILLPARAM
// or BASS_ERROR_INIT.
BASS_API HSAMPLE BASS_CALL BASS_SampleLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD max,
                                           DWORD flags);
BASS_API BOOL BASS_CALL BASS_SampleGetInfo(HSAMPLE handle, BASS_SAMPLE* info);
// Replaces the sample's defaults; playing channels keep theirs, except the
// 3-D mode, distances and MUTEMAX, which apply at once.
BASS_API BOOL BASS_CALL BASS_SampleSetInfo(HSAMPLE handle, const BASS_SAMPLE* info);
// Stops the sample's channels and frees it.
BASS_API BOOL BASS_CALL BASS_SampleFree(HSAMPLE handle);
// Plays the sample with its defaults; at `max` playbacks one is replaced
// (BASS_SAMPLE_OVER_*). 0 on failure.
BASS_API HCHANNEL BASS_CALL BASS_SamplePlay(HSAMPLE handle);
// Plays from byte `start` with `freq` (-1 default, else 100..100000),
// `volume` (-1 default, else 0..100), `pan` (-101 default, else -100..100)
// and `loop` (-1 default, 0 off, 1 on). A 3-D sample plays without 3-D.
BASS_API HCHANNEL BASS_CALL BASS_SamplePlayEx(HSAMPLE handle, DWORD start, int freq, int volume, int pan, int loop);
// Plays a 3-D sample at `pos` (NULL: the origin) with the same defaults;
// `orient` and `vel` are kept, not applied. 0 with BASS_ERROR_NO3D for a
// sample loaded without BASS_SAMPLE_3D.
BASS_API HCHANNEL BASS_CALL BASS_SamplePlay3DEx(HSAMPLE handle, const BASS_3DVECTOR* pos, const BASS_3DVECTOR* orient,
                                                const BASS_3DVECTOR* vel, DWORD start, int freq, int volume, int loop);
// Stops every channel of the sample.
BASS_API BOOL BASS_CALL BASS_SampleStop(HSAMPLE handle);

// Stops a sample channel (it is freed) or a music (it rewinds).
BASS_API BOOL BASS_CALL BASS_ChannelStop(DWORD handle);
// Sets a channel's or music's frequency (-1 leaves it; ignored for a
// music), volume (-1 leaves it, else 0..100) and pan (-101 or -1 leaves it,
// else -100..100).
BASS_API BOOL BASS_CALL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan);

// Loads a tracker music (MOD, MTM, S3M, XM, IT) from memory or a file as
// BASS_SampleLoad does; flags BASS_MUSIC_LOOP or 0. 0 with
// BASS_ERROR_FORMAT for other formats and for data libxmp refuses.
BASS_API HMUSIC BASS_CALL BASS_MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags);
// Plays the music from where it stopped (from the start after
// BASS_ChannelStop or its end); TRUE also when it is playing already.
BASS_API BOOL BASS_CALL BASS_MusicPlay(HMUSIC handle);
// Stops and frees the music.
BASS_API BOOL BASS_CALL BASS_MusicFree(HMUSIC handle);

#ifdef __cplusplus
}
#endif
