// Private to the BASS stand-in: the one library state behind the lock,
// the error code and the call trace shared by the API files.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "bass_local.h"
#include "basstrace.h"

namespace bass {

// Handle kinds live in the top four bits, a serial number below.
enum : DWORD
{
    kSampleKind = 0x10000000,
    kChannelKind = 0x20000000,
    kMusicKind = 0x30000000,
    kKindMask = 0xF0000000,
};

struct Sample
{
    Pcm pcm;
    BASS_SAMPLE info = {};
};

struct Channel
{
    DWORD sample = 0;
    Voice voice;
};

struct MusicItem
{
    Music* music = nullptr;
    bool playing = false;
    int volume = 100;
    int pan = 0;
};

struct State
{
    bool initialised = false;
    bool started = false;
    bool noSound = false;
    bool has3d = false;
    uint32_t rate = 44100;
    WaveOut* out = nullptr;
    DWORD lastTime = 0;
    uint64_t pendingMs = 0;  // elapsed time not yet turned into whole frames, x rate
    DWORD nextSerial = 1;
    std::map<DWORD, Sample*> samples;
    std::map<DWORD, Channel> channels;  // ordered by handle: oldest first
    std::map<DWORD, MusicItem> musics;
    Listener listener, pendingListener;
    std::vector<float> mix;
    BassTraceClock clock = nullptr;
    bool tracing = false;
    std::vector<std::string> calls;
    std::vector<int16_t> capture;
};

// Holds the library lock for its lifetime; every exported call takes it.
class Lock
{
public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

State& GetState();
DWORD NewHandle(DWORD kind);
DWORD Now();

// The calling thread's error code.
void SetError(int code);
int GetError();
// Sets `code` and logs "bass: <call>: <text>" once; returns false so a
// caller can `return Fail(...)`.
bool Fail(int code, const char* call, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Records one call line while tracing.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "(x, y, z)" or "NULL", for trace lines.
const char* FormatVector(const BASS_3DVECTOR* v, char* text, size_t size);

// Ends every sample channel (of `sample`, or all when 0).
void StopChannels(DWORD sample);
// Mixes `frames` frames into `out` (16-bit stereo), advancing every
// channel and music and freeing channels that ended.
void MixFrames(int16_t* out, uint32_t frames);

}  // namespace bass
