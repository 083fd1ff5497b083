// The game's calls of bass.dll: the one place where the Game's parts (music,
// event sounds, the registry's samples, the bubbles loop, the 3-D listener)
// reach the sound library. bass.dll is bound at run time from the program's
// folder on first use; the program links no import library.
//
// Rules:
// - Each call is bound on its own: without the DLL or without that call,
//   the operation does nothing and returns 0 / false (the sound start-up
//   has logged the missing library already), so the game runs silent.
// - Handles are bass.dll's own (music, sample and channel numbers); 0 is
//   none. Volumes are 0..100 as the library takes them.
// - Main thread only.
#pragma once

#include <stdint.h>

#include "registry.h"
#include "units.h"

namespace GameSound {

// A module from memory (copied by the library); 0 when it does not load.
uint32_t MusicLoad(const void* bytes, uint32_t length, uint32_t flags);
void MusicFree(uint32_t music);
void MusicPlay(uint32_t music);

// A sample from memory with at most maxPlaybacks at once; 0 when it does
// not load (ErrorCode says why).
uint32_t SampleLoad(const void* bytes, uint32_t length, int maxPlaybacks, uint32_t flags);
void SampleFree(uint32_t sample);
// The registry's part of a sample's information; false when unknown.
bool SampleGetSetup(uint32_t sample, SampleSetup& setup);
// Changes that part and keeps the rest as the library has it.
bool SampleSetSetup(uint32_t sample, const SampleSetup& setup);
// The library's last error code (BASS_ERROR_UNKNOWN without the library).
int ErrorCode();

// A new channel of the sample at its default volume; 0 when none.
uint32_t SamplePlay(uint32_t sample);
// Plays flat at volume with the sample's default frequency, pan and loop.
void SamplePlayAt(uint32_t sample, int volume);
// Plays at a world position at volume (no orientation, no velocity).
void SamplePlay3DAt(uint32_t sample, const Vector3& position, int volume);
void ChannelStop(uint32_t channel);
// The channel's volume; frequency and pan stay.
void ChannelSetVolume(uint32_t channel, int volume);

// The 3-D distance, roll-off and Doppler factors, applied at once.
void Set3DFactors(float distance, float rolloff, float doppler);
// The listener's position, velocity (units per second) and axes, applied
// at once.
void SetListener(const Vector3& pos, const Vector3& velocity, const Vector3& front, const Vector3& top);

}  // namespace GameSound
