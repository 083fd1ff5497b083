// FSOUND: the stand-in for the FMOD 3 sound library's channel API.
//
// What it offers, with FMOD 3's meaning: the sound system is opened with
// FSOUND_Init and closed with FSOUND_Close (which also frees every sample);
// samples are PCM WAV files (8 or 16 bits, mono or stereo, any rate), loaded
// from a file or from memory; each FSOUND_PlaySound starts a sample on a
// software channel, mixed at the mixing rate into 16-bit stereo. A channel
// whose sample has played to its end (loop off) becomes free again, and its
// number is handed out again by the next FSOUND_PlaySound(FSOUND_FREE, ...).
//
// Output: the Windows wave-out device when one opens; otherwise (as on
// machines without audio hardware) a silent output that still advances
// every channel in real time by the millisecond clock, so sounds end after
// their length exactly as they would on a device.
//
// Failures: a call that cannot be honoured returns its failure value (0,
// NULL or -1), sets the code read by FSOUND_GetError and writes one line to
// stderr beginning with "fmod3: ". All calls are safe from any thread.
#pragma once

#ifdef FMOD3_BUILD
#define FMOD3_API __declspec(dllexport)
#else
#define FMOD3_API __declspec(dllimport)
#endif
#define F_API __stdcall

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FSOUND_SAMPLE FSOUND_SAMPLE;

// Channel and sample index wildcards.
#define FSOUND_FREE (-1)  // a free channel / a free sample index
#define FSOUND_ALL (-3)   // every channel (FSOUND_StopSound, FSOUND_SetVolume)

// Sample mode bits. The format bits describe raw data only: a WAV file's
// own header decides its bit depth and channel count.
#define FSOUND_LOOP_OFF 0x00000001
#define FSOUND_LOOP_NORMAL 0x00000002
#define FSOUND_LOOP_BIDI 0x00000004
#define FSOUND_8BITS 0x00000008
#define FSOUND_16BITS 0x00000010
#define FSOUND_MONO 0x00000020
#define FSOUND_STEREO 0x00000040
#define FSOUND_UNSIGNED 0x00000080
#define FSOUND_SIGNED 0x00000100
#define FSOUND_2D 0x00002000
#define FSOUND_LOADMEMORY 0x00008000  // name_or_data points at memlength bytes

// FSOUND_Init flags (accepted; focus has no meaning for these outputs).
#define FSOUND_INIT_USEDEFAULTMIDISYNTH 0x01
#define FSOUND_INIT_GLOBALFOCUS 0x02

enum FSOUND_OUTPUTTYPES
{
    FSOUND_OUTPUT_NOSOUND = 0,  // silent output, channels advance in real time
    FSOUND_OUTPUT_WINMM = 1     // the Windows wave-out device
};

enum FMOD_ERRORS
{
    FMOD_ERR_NONE = 0,
    FMOD_ERR_BUSY,           // already initialised
    FMOD_ERR_UNINITIALIZED,  // the call needs FSOUND_Init first
    FMOD_ERR_INIT,           // the output could not be started
    FMOD_ERR_PLAY,           // no free channel
    FMOD_ERR_FILE_NOTFOUND,
    FMOD_ERR_FILE_FORMAT,  // not a PCM WAV file of a supported kind
    FMOD_ERR_FILE_BAD,     // a WAV file whose chunks do not fit the file
    FMOD_ERR_MEMORY,
    FMOD_ERR_INVALID_PARAM
};

// Selects the output for the next FSOUND_Init: FSOUND_OUTPUT_NOSOUND,
// FSOUND_OUTPUT_WINMM, or -1 (wave-out when a device opens, else silent).
// Refused (0) while the system is open.
FMOD3_API signed char F_API FSOUND_SetOutput(int outputtype);
// The output in use (or selected, before FSOUND_Init).
FMOD3_API int F_API FSOUND_GetOutput(void);

// Opens the system: mixrate 8000..96000 Hz, 1..256 software channels.
// 1 on success; 0 when already open, on bad arguments, or when an
// explicitly selected wave-out device does not open.
FMOD3_API signed char F_API FSOUND_Init(int mixrate, int maxsoftwarechannels, unsigned int flags);
// Stops every channel, frees every sample and the output. Safe when closed.
FMOD3_API void F_API FSOUND_Close(void);
// The code of the last failure (FMOD_ERR_NONE after a success).
FMOD3_API int F_API FSOUND_GetError(void);
FMOD3_API int F_API FSOUND_GetMixer_Rate(void);
FMOD3_API int F_API FSOUND_GetMaxChannels(void);

// Loads a WAV file (or memlength bytes at name_or_data with
// FSOUND_LOADMEMORY) into sample index `index` (FSOUND_FREE: the first free
// one; an index in use is freed first). NULL on failure. The sample belongs
// to the system until FSOUND_Sample_Free or FSOUND_Close.
FMOD3_API FSOUND_SAMPLE* F_API FSOUND_Sample_Load(int index, const char* name_or_data, unsigned int mode,
                                                  int memlength);
// Stops the channels playing the sample and frees it. NULL is ignored.
FMOD3_API void F_API FSOUND_Sample_Free(FSOUND_SAMPLE* sptr);
// Length in sample frames (0 for an unknown handle).
FMOD3_API unsigned int F_API FSOUND_Sample_GetLength(FSOUND_SAMPLE* sptr);
// The sample's default rate in Hz (0 for an unknown handle).
FMOD3_API int F_API FSOUND_Sample_GetDefaultFrequency(FSOUND_SAMPLE* sptr);

// Starts the sample on `channel` (FSOUND_FREE: the lowest free channel;
// a given channel's current sound is replaced) at volume 255. The channel
// number, or -1 when the system is closed, the sample unknown or no
// channel free.
FMOD3_API int F_API FSOUND_PlaySound(int channel, FSOUND_SAMPLE* sptr);
// Stops the channel (or FSOUND_ALL). Stopping an idle channel succeeds.
FMOD3_API signed char F_API FSOUND_StopSound(int channel);
// Channel volume 0..255 (values outside are clamped), or FSOUND_ALL.
FMOD3_API signed char F_API FSOUND_SetVolume(int channel, int vol);
// The channel's volume 0..255, or 0 for a channel that does not exist.
FMOD3_API int F_API FSOUND_GetVolume(int channel);
// 1 while the channel plays a sound.
FMOD3_API signed char F_API FSOUND_IsPlaying(int channel);
FMOD3_API int F_API FSOUND_GetChannelsPlaying(void);
// The channel's play position in sample frames (0 when idle).
FMOD3_API unsigned int F_API FSOUND_GetCurrentPosition(int channel);

#ifdef __cplusplus
}
#endif
