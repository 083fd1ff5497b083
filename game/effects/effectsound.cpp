#include "effects.h"

#include <windows.h>

#include "bass.h"
#include "bassbind.h"

namespace {

// The playing calls of bass.dll, bound once when first needed.
struct PlayLibrary
{
    decltype(&BASS_SamplePlayEx) samplePlayEx;
    decltype(&BASS_SamplePlay3DEx) samplePlay3DEx;
};

const PlayLibrary* Library()
{
    return BindBassTable<PlayLibrary>([](PlayLibrary& l) {
        return BindBassCall("BASS_SamplePlayEx", &l.samplePlayEx) &&
               BindBassCall("BASS_SamplePlay3DEx", &l.samplePlay3DEx);
    });
}

// Default frequency, pan and looping of the play calls.
const int DEFAULT_FREQUENCY = -1;
const int DEFAULT_PAN = -101;
const int DEFAULT_LOOP = -1;

}  // namespace

void BassEffectSound::Play(uint32_t sample, int volume)
{
    if (const PlayLibrary* bass = Library())
        bass->samplePlayEx(sample, 0, DEFAULT_FREQUENCY, volume, DEFAULT_PAN, DEFAULT_LOOP);
}

void BassEffectSound::Play3D(uint32_t sample, const Vector3& position, int volume)
{
    const PlayLibrary* bass = Library();
    if (!bass)
        return;
    BASS_3DVECTOR pos = {position.x, position.y, position.z};
    bass->samplePlay3DEx(sample, &pos, nullptr, nullptr, 0, DEFAULT_FREQUENCY, volume, DEFAULT_LOOP);
}
