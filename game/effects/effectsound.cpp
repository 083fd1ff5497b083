/*
 * Passes effect sounds on to GameSound, either flat or at a world position.
 */
#include "effects.h"

#include "gamesound.h"

void BassEffectSound::Play(uint32_t sample, int volume) { GameSound::SamplePlayAt(sample, volume); }

void BassEffectSound::Play3D(uint32_t sample, const Vector3& position, int volume)
{
    GameSound::SamplePlay3DAt(sample, position, volume);
}
