// Output start-up and shutdown, the update that moves playback on, and the
// 3-D listener and factors.
#include "bass_state.h"

#include <mmsystem.h>
#include <string.h>

// Keeps one shared state record, reached through GetState, in step with the output device.
// BASS_Init fills it, BASS_Start lets playback advance, BASS_Stop halts it, and BASS_Free tears it
// down so that BASS_Init can run again. BASS_Update moves the mix on, either by feeding the
// wave-out device or, without one, by mixing clock-timed frames into a buffer nobody hears.
// Listener changes gather in a pending copy until BASS_Apply3D. Apart from reading the version and
// the error code, the exported calls hold the lock throughout.
static_assert(sizeof(BASS_INFO) == 48, "BASS_INFO is a 48-byte record");
static_assert(sizeof(BASS_3DVECTOR) == 12, "BASS_3DVECTOR is three floats");

namespace bass {

namespace {

const uint32_t kMinMixRate = 8000;
const uint32_t kMaxMixRate = 48000;
// A longer gap between updates (a debugger stop) is not caught up.
const uint64_t kMaxCatchUpMs = 10000;
// Capability bits of the information record: software emulation.
const DWORD kCapsEmulated = 0x20;

// The frame of the calls that need BASS_Init first, run under the caller's
// lock: the error code is cleared, and work(state) runs only on an
// initialised device (otherwise the call fails with BASS_ERROR_INIT).
template <class Work>
BOOL WhenInitialised(const char* call, Work work)
{
    SetError(BASS_OK);
    State& s = GetState();
    if (!s.initialised)
        return Fail(BASS_ERROR_INIT, call, "not initialised");
    return work(s);
}

// Sets initialised only once every check has passed and the output is open, so a refused call can
// simply be tried again with other arguments.
bool InitDevice(int device, DWORD freq, DWORD flags)
{
    State& s = GetState();
    if (s.initialised)
        return Fail(BASS_ERROR_ALREADY, "BASS_Init", "already initialised");
    if (device < -2)
        return Fail(BASS_ERROR_DEVICE, "BASS_Init", "no device %d", device);
    if (freq < kMinMixRate || freq > kMaxMixRate)
        return Fail(BASS_ERROR_ILLPARAM, "BASS_Init", "mixing rate %lu Hz not in %u..%u", freq, kMinMixRate,
                    kMaxMixRate);
    if (device == BASS_DEVICE_NOSOUND) {
        s.noSound = true;
        s.has3d = true;
    } else {
        // The sign test must come first: the default device -1 would turn into 4294967295 as a
        // UINT and be refused.
        if (device >= 0 && UINT(device) >= waveOutGetNumDevs())
            return Fail(BASS_ERROR_DEVICE, "BASS_Init", "no device %d", device);
        const char* why = "";
        s.out = WaveOutOpen(device, freq, &why);
        if (!s.out)
            return Fail(BASS_ERROR_DRIVER, "BASS_Init", "device %d: %s", device, why);
        s.noSound = false;
        s.has3d = (flags & BASS_DEVICE_3D) != 0;
    }
    s.initialised = true;
    s.started = false;
    s.rate = freq;
    // Both copies are reset, so no position or factor set before an earlier BASS_Free carries
    // over.
    s.listener = Listener();
    s.pendingListener = Listener();
    s.lastTime = Now();
    s.pendingMs = 0;
    return true;
}

// Channels go before the samples they play. The map entries hold plain pointers, so each sample
// and music is released by hand before its map is cleared.
void FreeEverything()
{
    State& s = GetState();
    s.channels.clear();
    for (auto& entry : s.samples)
        delete entry.second;
    s.samples.clear();
    for (auto& entry : s.musics)
        MusicDestroy(entry.second.music);
    s.musics.clear();
    WaveOutClose(s.out);
    // A no-sound BASS_Init leaves this pointer alone, so a stale one would make Update feed a
    // closed device.
    s.out = nullptr;
    s.initialised = false;
    s.started = false;
}

void FillFromMix(int16_t* out, uint32_t frames, void*) { MixFrames(out, frames); }

// The frames due since the last update by the clock, keeping the part of a
// frame left over for the next update.
uint32_t FramesDue()
{
    State& s = GetState();
    const DWORD now = Now();
    // Unsigned 32-bit subtraction gives the right gap across the clock's wrap: from 0xFFFFFFF0 to
    // 0x10 is 32 ms.
    uint64_t elapsed = DWORD(now - s.lastTime);
    s.lastTime = now;
    if (elapsed > kMaxCatchUpMs)
        elapsed = kMaxCatchUpMs;
    // The carry counts thousandths of a frame, not milliseconds. At 44100 Hz a 16 ms gap adds
    // 705600: 705 frames are due and 600 stays, so the next 16 ms gives 706.
    s.pendingMs += elapsed * s.rate;
    const uint64_t frames = s.pendingMs / 1000;
    s.pendingMs %= 1000;
    return uint32_t(frames);
}

void Update()
{
    State& s = GetState();
    if (!s.started) {
        // Moving the time on while stopped keeps the idle period from being played later as a
        // backlog.
        s.lastTime = Now();
        return;
    }
    if (s.out) {
        WaveOutFeed(s.out, FillFromMix, nullptr);
        return;
    }
    // Kept between calls to save allocations; it is shared by all threads, so Update must run
    // under the caller's lock.
    static std::vector<int16_t> discard;
    uint32_t frames = FramesDue();
    while (frames > 0) {
        // Mixing in pieces bounds the buffer: 10000 due frames go as 4096, 4096 and 1808, each
        // frame taking two samples for stereo.
        const uint32_t n = frames < 4096 ? frames : 4096;
        discard.resize(size_t(n) * 2);
        MixFrames(discard.data(), n);
        frames -= n;
    }
}

void CopyVector(const BASS_3DVECTOR* from, Vec3* to)
{
    if (from)
        *to = Vec3{from->x, from->y, from->z};
}

}  // namespace

}  // namespace bass

using namespace bass;

extern "C" {

DWORD BASS_CALL BASS_GetVersion(void)
{
    SetError(BASS_OK);
    return BASS_VERSION;
}

int BASS_CALL BASS_ErrorGetCode(void)
{
    // Reading the code is no call of its own: it leaves the code as it is.
    return GetError();
}

BOOL BASS_CALL BASS_Init(int device, DWORD freq, DWORD flags, HWND win)
{
    Lock lock;
    SetError(BASS_OK);
    BOOL ok = InitDevice(device, freq, flags);
    Trace("BASS_Init(%d, %lu, 0x%lx) = %d", device, freq, flags, ok);
    return ok;
}

BOOL BASS_CALL BASS_GetInfo(BASS_INFO* info)
{
    Lock lock;
    BOOL ok = WhenInitialised("BASS_GetInfo", [info](State& s) {
        // Tested before anything is written, so a record of another size is left untouched.
        if (!info || info->size != sizeof(BASS_INFO))
            return Fail(BASS_ERROR_ILLPARAM, "BASS_GetInfo", "the record's size is not %u",
                        unsigned(sizeof(BASS_INFO)));
        memset(info, 0, sizeof(*info));
        info->size = sizeof(BASS_INFO);
        info->flags = kCapsEmulated;
        // These are the limits for a sample's own rate, wider than the mixing rates BASS_Init
        // takes.
        info->minrate = 100;
        info->maxrate = 100000;
        info->dsver = s.noSound ? 0 : 8;
        info->latency = s.out ? WaveOutLatency(s.out, s.rate) : 0;
        return true;
    });
    Trace("BASS_GetInfo() = %d", ok);
    return ok;
}

BOOL BASS_CALL BASS_Start(void)
{
    Lock lock;
    BOOL ok = WhenInitialised("BASS_Start", [](State& s) {
        // A repeated start must not reset the clock, or the time since the last update and the
        // carried part of a frame would be lost.
        if (!s.started) {
            s.started = true;
            s.lastTime = Now();
            s.pendingMs = 0;
        }
        return true;
    });
    Trace("BASS_Start() = %d", ok);
    return ok;
}

BOOL BASS_CALL BASS_Stop(void)
{
    Lock lock;
    BOOL ok = WhenInitialised("BASS_Stop", [](State& s) {
        StopChannels(0);
        // Musics stay loaded and keep their handles; those that were playing are rewound, so they
        // next start from the beginning.
        for (auto& entry : s.musics) {
            if (entry.second.playing)
                MusicRewind(entry.second.music);
            entry.second.playing = false;
        }
        s.started = false;
        return true;
    });
    Trace("BASS_Stop() = %d", ok);
    return ok;
}

BOOL BASS_CALL BASS_Free(void)
{
    Lock lock;
    BOOL ok = WhenInitialised("BASS_Free", [](State&) {
        // This clears initialised, so a second BASS_Free fails with BASS_ERROR_INIT and frees
        // nothing twice.
        FreeEverything();
        return true;
    });
    Trace("BASS_Free() = %d", ok);
    return ok;
}

BOOL BASS_CALL BASS_Update(void)
{
    Lock lock;
    BOOL ok = WhenInitialised("BASS_Update", [](State&) {
        Update();
        return true;
    });
    Trace("BASS_Update() = %d", ok);
    return ok;
}

BOOL BASS_CALL BASS_Set3DFactors(float distf, float rollf, float doppf)
{
    Lock lock;
    BOOL ok = WhenInitialised("BASS_Set3DFactors", [=](State& s) {
        if (!s.has3d)
            return Fail(BASS_ERROR_NO3D, "BASS_Set3DFactors", "the device was opened without 3-D");
        // All three factors are checked before one is stored, so a refused call changes nothing.
        // Negative values pass: (-1, 2, -1) sets only the roll-off.
        if (distf == 0 || rollf > 10 || doppf > 10)
            return Fail(BASS_ERROR_ILLPARAM, "BASS_Set3DFactors", "factors %g, %g, %g out of range", distf, rollf,
                        doppf);
        Listener& l = s.pendingListener;
        if (distf > 0)
            l.distanceFactor = distf;
        if (rollf >= 0)
            l.rolloffFactor = rollf;
        if (doppf >= 0)
            l.dopplerFactor = doppf;
        return true;
    });
    Trace("BASS_Set3DFactors(%g, %g, %g) = %d", distf, rollf, doppf, ok);
    return ok;
}

BOOL BASS_CALL BASS_Set3DPosition(const BASS_3DVECTOR* pos, const BASS_3DVECTOR* vel, const BASS_3DVECTOR* front,
                                  const BASS_3DVECTOR* top)
{
    Lock lock;
    BOOL ok = WhenInitialised("BASS_Set3DPosition", [=](State& s) {
        if (!s.has3d)
            return Fail(BASS_ERROR_NO3D, "BASS_Set3DPosition", "the device was opened without 3-D");
        Listener& l = s.pendingListener;
        CopyVector(pos, &l.pos);
        CopyVector(vel, &l.vel);
        CopyVector(front, &l.front);
        CopyVector(top, &l.top);
        return true;
    });
    // Four separate buffers, because all four texts must exist at once for the single Trace call.
    char a[64], b[64], c[64], d[64];
    Trace("BASS_Set3DPosition(%s, %s, %s, %s) = %d", FormatVector(pos, a, sizeof(a)), FormatVector(vel, b, sizeof(b)),
          FormatVector(front, c, sizeof(c)), FormatVector(top, d, sizeof(d)), ok);
    return ok;
}

void BASS_CALL BASS_Apply3D(void)
{
    Lock lock;
    // The call returns nothing, so a failure shows only in the error code.
    WhenInitialised("BASS_Apply3D", [](State& s) {
        if (!s.has3d)
            return Fail(BASS_ERROR_NO3D, "BASS_Apply3D", "the device was opened without 3-D");
        // The pending copy is kept, so later calls change single values on top of what was last
        // applied.
        s.listener = s.pendingListener;
        return true;
    });
    Trace("BASS_Apply3D()");
}

}  // extern "C"
