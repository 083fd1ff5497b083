/*
 * Wraps the calls of bass.dll so that the rest of the game can run without the library. Each
 * wrapper looks up its function in one shared table and, when the entry is null, does nothing or
 * returns a failure value. Handles pass through as plain 32-bit numbers, with 0 standing for none.
 * Vectors and sample settings are translated here, which keeps the library's own types out of the
 * wrappers' parameters.
 */
#include "gamesound.h"

#include <windows.h>

#include "bass.h"
#include "bassbind.h"

namespace {

// Every call the game makes, each bound on its own (null when missing).
struct SoundCalls
{
    // Taking the pointer types from the declarations in bass.h keeps arguments and calling
    // convention in step with the header.
    decltype(&BASS_MusicLoad) musicLoad;
    decltype(&BASS_MusicFree) musicFree;
    decltype(&BASS_MusicPlay) musicPlay;
    decltype(&BASS_SampleLoad) sampleLoad;
    decltype(&BASS_SampleFree) sampleFree;
    decltype(&BASS_SampleGetInfo) sampleGetInfo;
    decltype(&BASS_SampleSetInfo) sampleSetInfo;
    decltype(&BASS_ErrorGetCode) errorGetCode;
    decltype(&BASS_SamplePlay) samplePlay;
    decltype(&BASS_SamplePlayEx) samplePlayEx;
    decltype(&BASS_SamplePlay3DEx) samplePlay3DEx;
    decltype(&BASS_ChannelStop) channelStop;
    decltype(&BASS_ChannelSetAttributes) channelSetAttributes;
    decltype(&BASS_Set3DFactors) set3DFactors;
    decltype(&BASS_Set3DPosition) set3DPosition;
    decltype(&BASS_Apply3D) apply3D;
};

// Reports success whatever the single lookups gave. One missing export therefore disables just the
// wrappers that use it, not the whole table.
bool BindAll(SoundCalls& c)
{
    BindBassCall("BASS_MusicLoad", &c.musicLoad);
    BindBassCall("BASS_MusicFree", &c.musicFree);
    BindBassCall("BASS_MusicPlay", &c.musicPlay);
    BindBassCall("BASS_SampleLoad", &c.sampleLoad);
    BindBassCall("BASS_SampleFree", &c.sampleFree);
    BindBassCall("BASS_SampleGetInfo", &c.sampleGetInfo);
    BindBassCall("BASS_SampleSetInfo", &c.sampleSetInfo);
    BindBassCall("BASS_ErrorGetCode", &c.errorGetCode);
    BindBassCall("BASS_SamplePlay", &c.samplePlay);
    BindBassCall("BASS_SamplePlayEx", &c.samplePlayEx);
    BindBassCall("BASS_SamplePlay3DEx", &c.samplePlay3DEx);
    BindBassCall("BASS_ChannelStop", &c.channelStop);
    BindBassCall("BASS_ChannelSetAttributes", &c.channelSetAttributes);
    BindBassCall("BASS_Set3DFactors", &c.set3DFactors);
    BindBassCall("BASS_Set3DPosition", &c.set3DPosition);
    BindBassCall("BASS_Apply3D", &c.apply3D);
    return true;
}

// The one table; every member null without bass.dll.
const SoundCalls& Calls()
{
    // Static, so the reference returned stays valid, and zero-initialised, so every pointer in it
    // is null.
    static const SoundCalls none = {};
    const SoundCalls* calls = BindBassTable<SoundCalls>(&BindAll);
    return calls ? *calls : none;
}

// Default frequency, pan and looping of the play calls.
const int DEFAULT_FREQUENCY = -1;
// Pan runs from -100 to 100, so -1 would be a real position; the default needs a value outside
// that range.
const int DEFAULT_PAN = -101;
const int DEFAULT_LOOP = -1;

BASS_3DVECTOR ToBass(const Vector3& v) { return BASS_3DVECTOR{v.x, v.y, v.z}; }

}  // namespace

// Since the values are equal, flags can be handed to the library and read back without
// translation.
static_assert(SAMPLE_FLAG_3D == BASS_SAMPLE_3D && SAMPLE_FLAG_MUTEMAX == BASS_SAMPLE_MUTEMAX &&
                  SAMPLE_FLAG_VAM == BASS_SAMPLE_VAM,
              "the registry's sample flags are bass.dll's");

namespace GameSound {

uint32_t MusicLoad(const void* bytes, uint32_t length, uint32_t flags)
{
    const SoundCalls& c = Calls();
    // TRUE says that the pointer is a block of memory rather than a file name, and the 0 after it
    // is the offset. A missing function gives 0, the same as a failed load.
    return c.musicLoad ? c.musicLoad(TRUE, bytes, 0, length, flags) : 0;
}

void MusicFree(uint32_t music)
{
    if (Calls().musicFree)
        Calls().musicFree(music);
}

void MusicPlay(uint32_t music)
{
    if (Calls().musicPlay)
        Calls().musicPlay(music);
}

uint32_t SampleLoad(const void* bytes, uint32_t length, int maxPlaybacks, uint32_t flags)
{
    const SoundCalls& c = Calls();
    return c.sampleLoad ? c.sampleLoad(TRUE, bytes, 0, length, (DWORD)maxPlaybacks, flags) : 0;
}

void SampleFree(uint32_t sample)
{
    if (Calls().sampleFree)
        Calls().sampleFree(sample);
}

// On failure the caller's setup is left untouched, so the return value has to be checked before
// using it.
bool SampleGetSetup(uint32_t sample, SampleSetup& setup)
{
    const SoundCalls& c = Calls();
    BASS_SAMPLE info;
    if (!c.sampleGetInfo || !c.sampleGetInfo(sample, &info))
        return false;
    setup = SampleSetup{info.flags, (int)info.mode3d, info.mindist, info.maxdist, (int)info.vam};
    return true;
}

bool SampleSetSetup(uint32_t sample, const SampleSetup& setup)
{
    const SoundCalls& c = Calls();
    BASS_SAMPLE info;
    // The current settings are read first because the library takes back the whole structure.
    // Fields that SampleSetup does not carry, such as frequency and volume, thus keep their
    // values.
    if (!c.sampleGetInfo || !c.sampleSetInfo || !c.sampleGetInfo(sample, &info))
        return false;
    info.flags = setup.flags;
    info.mode3d = (DWORD)setup.mode3d;
    info.mindist = setup.minDist;
    info.maxdist = setup.maxDist;
    info.vam = (DWORD)setup.vam;
    return c.sampleSetInfo(sample, &info) != FALSE;
}

int ErrorCode()
{
    const SoundCalls& c = Calls();
    // Without the library this is an error code rather than 0, which would mean that all went
    // well.
    return c.errorGetCode ? c.errorGetCode() : BASS_ERROR_UNKNOWN;
}

// The result is the channel of this one playback, to be passed to ChannelStop or ChannelSetVolume;
// 0 means nothing was started.
uint32_t SamplePlay(uint32_t sample)
{
    const SoundCalls& c = Calls();
    return c.samplePlay ? c.samplePlay(sample) : 0;
}

// Gives back no channel, so a sound started this way cannot be stopped or changed through the
// channel wrappers.
void SamplePlayAt(uint32_t sample, int volume)
{
    if (Calls().samplePlayEx)
        Calls().samplePlayEx(sample, 0, DEFAULT_FREQUENCY, volume, DEFAULT_PAN, DEFAULT_LOOP);
}

void SamplePlay3DAt(uint32_t sample, const Vector3& position, int volume)
{
    if (!Calls().samplePlay3DEx)
        return;
    BASS_3DVECTOR pos = ToBass(position);
    // The two null pointers are orientation and velocity: the sound gets a place but no direction
    // or motion.
    Calls().samplePlay3DEx(sample, &pos, nullptr, nullptr, 0, DEFAULT_FREQUENCY, volume, DEFAULT_LOOP);
}

void ChannelStop(uint32_t channel)
{
    if (Calls().channelStop)
        Calls().channelStop(channel);
}

void ChannelSetVolume(uint32_t channel, int volume)
{
    if (Calls().channelSetAttributes)
        Calls().channelSetAttributes(channel, -1, volume, -1);
}

void Set3DFactors(float distance, float rolloff, float doppler)
{
    const SoundCalls& c = Calls();
    // Both functions are required, because BASS holds back 3D changes until BASS_Apply3D is
    // called. Setting without applying would have no audible effect.
    if (!c.set3DFactors || !c.apply3D)
        return;
    c.set3DFactors(distance, rolloff, doppler);
    c.apply3D();
}

void SetListener(const Vector3& pos, const Vector3& velocity, const Vector3& front, const Vector3& top)
{
    const SoundCalls& c = Calls();
    if (!c.set3DPosition || !c.apply3D)
        return;
    // The library takes pointers to its own vector type, so the converted copies need names and
    // must last until the call returns.
    BASS_3DVECTOR p = ToBass(pos), v = ToBass(velocity), f = ToBass(front), t = ToBass(top);
    c.set3DPosition(&p, &v, &f, &t);
    c.apply3D();
}

}  // namespace GameSound
