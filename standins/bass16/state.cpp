// The library state, its lock, error codes, the log, the call trace and
// the mix that BASS_Update drives.
#include "bass_state.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <mmsystem.h>

namespace bass {

namespace {

// The lock exists from DLL load on, so a call before BASS_Init is safe.
struct LockObject
{
    CRITICAL_SECTION section;
    LockObject() { InitializeCriticalSection(&section); }
    ~LockObject() { DeleteCriticalSection(&section); }
};
LockObject g_lock;
State g_state;
// Each thread has its own last error, so a failing call on one thread does not change the code
// another thread reads.
thread_local int t_error = BASS_OK;
char g_lastLog[256];

// Mixing works in blocks so the scratch buffer stays small.
const uint32_t kBlockFrames = 1024;
// The trace keeps at most this many calls and 60 s of output.
const size_t kMaxCalls = 100000;
const size_t kMaxCaptureSeconds = 60;

}  // namespace

// Critical sections are re-entrant, so a thread that already holds the lock can take it again
// without blocking.
Lock::Lock() { EnterCriticalSection(&g_lock.section); }
Lock::~Lock() { LeaveCriticalSection(&g_lock.section); }

State& GetState() { return g_state; }

// All kinds of handle draw on one counter, and the kind bits are masked out of the serial. A
// serial of zero, as after the counter wraps, is skipped so that no handle is a bare kind value.
DWORD NewHandle(DWORD kind)
{
    DWORD serial = g_state.nextSerial++ & ~kKindMask;
    if (serial == 0)
        serial = g_state.nextSerial++ & ~kKindMask;
    return kind | serial;
}

DWORD Now() { return g_state.clock ? g_state.clock() : timeGetTime(); }

void SetError(int code) { t_error = code; }
int GetError() { return t_error; }

// A line equal to the one just before it is dropped, so a failure repeated every frame prints
// once; A, A, B, A prints A, B, A. The comparison is made after cutting to 255 characters.
void Log(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (strcmp(line, g_lastLog) == 0)
        return;
    snprintf(g_lastLog, sizeof(g_lastLog), "%s", line);
    fprintf(stderr, "bass: %s\n", line);
    fflush(stderr);
}

// Always returns false, so a caller can set the error, log the cause and return in one statement.
bool Fail(int code, const char* call, const char* format, ...)
{
    char text[200];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    SetError(code);
    Log("%s: %s (error %d)", call, text, code);
    return false;
}

// Takes no lock itself, so the caller must hold it. Once the list is full the earliest calls stay
// and later ones are dropped.
void Trace(const char* format, ...)
{
    if (!g_state.tracing || g_state.calls.size() >= kMaxCalls)
        return;
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    g_state.calls.push_back(line);
}

// Returns the caller's buffer so that the call can stand directly among the arguments of a format.
const char* FormatVector(const BASS_3DVECTOR* v, char* text, size_t size)
{
    if (!v)
        snprintf(text, size, "NULL");
    else
        snprintf(text, size, "(%g, %g, %g)", v->x, v->y, v->z);
    return text;
}

// Sample 0 stops every channel. Erasing yields the next iterator, which keeps the walk valid.
void StopChannels(DWORD sample)
{
    auto& channels = g_state.channels;
    for (auto it = channels.begin(); it != channels.end();) {
        if (sample == 0 || it->second.sample == sample)
            it = channels.erase(it);
        else
            ++it;
    }
}

namespace {

void MixBlock(float* mix, uint32_t frames)
{
    State& s = g_state;
    for (auto it = s.channels.begin(); it != s.channels.end();) {
        Voice& v = it->second.voice;
        // Gains are worked out once per block, so a change of volume, pan or listener is heard
        // from the next block on.
        ComputeGains(&v, s.listener);
        if (MixVoice(&v, mix, frames, s.rate))
            ++it;
        else
            it = s.channels.erase(it);
    }
    for (auto& entry : s.musics) {
        MusicItem& m = entry.second;
        float left, right;
        VolumePanGains(m.volume, m.pan, &left, &right);
        // A music that ends stays in the map, stopped and rewound, so its handle remains live,
        // whereas a finished channel is erased.
        if (m.playing && !MusicMix(m.music, mix, frames, left, right)) {
            m.playing = false;
            MusicRewind(m.music);
        }
    }
}

void Capture(const int16_t* out, uint32_t frames)
{
    State& s = g_state;
    if (!s.tracing)
        return;
    const size_t limit = kMaxCaptureSeconds * s.rate * 2;
    // Guards the unsigned subtraction, which would wrap to a huge room if the capture were already
    // over the limit.
    size_t room = limit > s.capture.size() ? limit - s.capture.size() : 0;
    size_t count = size_t(frames) * 2;
    if (count > room)
        count = room;
    s.capture.insert(s.capture.end(), out, out + count);
}

}  // namespace

// Works block by block: 2500 frames become 1024, 1024 and 452. Each block is zeroed first because
// voices and musics add into it, and it is captured after conversion, so the trace holds the
// clipped 16-bit output.
void MixFrames(int16_t* out, uint32_t frames)
{
    State& s = g_state;
    s.mix.resize(size_t(kBlockFrames) * 2);
    while (frames > 0) {
        uint32_t n = frames < kBlockFrames ? frames : kBlockFrames;
        memset(s.mix.data(), 0, size_t(n) * 2 * sizeof(float));
        MixBlock(s.mix.data(), n);
        ToPcm16(s.mix.data(), out, n);
        Capture(out, n);
        out += size_t(n) * 2;
        frames -= n;
    }
}

}  // namespace bass

using namespace bass;

extern "C" {

void BASS_CALL BassTraceSetClock(BassTraceClock clock)
{
    Lock lock;
    g_state.clock = clock;
    // Read after the new clock is in place, so the gap between the two clocks does not count as
    // elapsed time.
    g_state.lastTime = Now();
    g_state.pendingMs = 0;
}

void BASS_CALL BassTraceEnable(BOOL on)
{
    Lock lock;
    g_state.tracing = on != FALSE;
    // Stopping clears both lists too, so read the results before turning the trace off.
    g_state.calls.clear();
    g_state.capture.clear();
}

DWORD BASS_CALL BassTraceCallCount(void)
{
    Lock lock;
    return DWORD(g_state.calls.size());
}

int BASS_CALL BassTraceGetCall(DWORD index, char* text, DWORD size)
{
    Lock lock;
    if (index >= g_state.calls.size())
        return -1;
    const std::string& line = g_state.calls[index];
    if (text && size > 0)
        snprintf(text, size, "%s", line.c_str());
    return int(line.size());
}

DWORD BASS_CALL BassTraceReadOutput(short* out, DWORD frames)
{
    Lock lock;
    std::vector<int16_t>& c = g_state.capture;
    // The capture counts samples, two per frame: with 3000 held and 1000 frames asked for, 1000
    // are moved and 500 frames remain.
    size_t count = c.size() / 2 < frames ? c.size() / 2 : frames;
    memcpy(out, c.data(), count * 4);
    c.erase(c.begin(), c.begin() + ptrdiff_t(count * 2));
    return DWORD(count);
}

BOOL BASS_CALL BassTraceGetChannel(DWORD handle, BASSTRACE_CHANNEL* state)
{
    Lock lock;
    if (!state)
        return FALSE;
    *state = BASSTRACE_CHANNEL{};
    auto c = g_state.channels.find(handle);
    if (c != g_state.channels.end()) {
        const Voice& v = c->second.voice;
        state->sample = c->second.sample;
        // A finished voice is erased during mixing, so a channel found here is still playing.
        state->playing = TRUE;
        state->loop = v.loop;
        // The upper half of the 32.32 position is the whole frame.
        state->position = DWORD(v.pos >> 32);
        state->freq = v.freq;
        state->volume = DWORD(v.volume);
        state->pan = v.pan;
        state->is3d = v.is3d;
        state->pos = BASS_3DVECTOR{v.at.x, v.at.y, v.at.z};
        state->gainLeft = v.gainLeft;
        state->gainRight = v.gainRight;
        return TRUE;
    }
    auto m = g_state.musics.find(handle);
    if (m == g_state.musics.end())
        return FALSE;
    state->playing = m->second.playing;
    state->freq = g_state.rate;
    state->volume = DWORD(m->second.volume);
    state->pan = m->second.pan;
    // Computed afresh from volume and pan, even for a stopped music, while a channel reports the
    // gains of its last mixed block.
    VolumePanGains(m->second.volume, m->second.pan, &state->gainLeft, &state->gainRight);
    return TRUE;
}

DWORD BASS_CALL BassTraceChannelCount(void)
{
    Lock lock;
    return DWORD(g_state.channels.size());
}

}  // extern "C"
