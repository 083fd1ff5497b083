// The level music and the ambient loop: loading, playing, timed fades and
// the music volume.
//
// Each level names a tracker file; it is loaded through the virtual file
// system and played looping through the sound library, beside the ambient
// sample loop (the bubbles). The ambient channel follows the music volume.
// The library is reached through MusicBackend so the rules run headless.
//
// Rules:
// - The current name is the file that is loaded; freeing the music clears
//   it, and only a successful load sets it (a failed load leaves no name, so
//   a later level naming the old file loads it again).
// - The fade step sets volumes only while a fade runs (including the step
//   that ends it); a volume change after a fade stays.
// - At most one ambient channel plays: playing again stops the last one.
// Main thread only.
#pragma once

#include <stdint.h>

#include "stringkvx.h"

enum
{
    MUSIC_LOOP_FLAG = 4,
};

// The sound library's calls the music uses, and the music volume setting.
class MusicBackend
{
public:
    // A music handle, 0 when the library refuses the bytes.
    virtual uint32_t MusicLoad(const void* bytes, uint32_t length, uint32_t flags) = 0;
    virtual void MusicFree(uint32_t music) = 0;
    virtual void MusicPlay(uint32_t music) = 0;
    // The channel of the playback, 0 when none.
    virtual uint32_t SamplePlay(uint32_t sample) = 0;
    virtual void ChannelStop(uint32_t channel) = 0;
    // Volume 0..100, frequency and panning left to the library.
    virtual void ChannelSetVolume(uint32_t channel, int volume) = 0;
    // musVolume, and the Application's store of it (clamped to 0..100).
    virtual int MusicVolume() const = 0;
    virtual void StoreMusicVolume(int volume) = 0;

protected:
    ~MusicBackend() {}
};

// Where the music keeps its state (the Game's own members; a test's
// MusicStateStore).
struct MusicState
{
    String& name;
    uint32_t& music;
    uint32_t& ambientSample;
    uint32_t& ambientChannel;
    int& duration;
    int& remaining;
    int& startVolume;
    int& endVolume;
};

// Standalone storage for a MusicState.
struct MusicStateStore
{
    String name;
    uint32_t music = 0, ambientSample = 0, ambientChannel = 0;
    int duration = 0, remaining = 0, startVolume = 0, endVolume = 0;
    MusicState State()
    {
        return MusicState{name, music, ambientSample, ambientChannel, duration, remaining, startVolume, endVolume};
    }
};

class GameMusic
{
public:
    GameMusic(MusicBackend& backend, const MusicState& state);

    // Nothing when name is the current name; else frees the music and loads
    // name ("Cannot open file " / "Cannot load music: " + name on failure).
    void LoadMusic(const String& name);
    void PlayMusic();
    void StopMusic();
    void FadeInMusic(int durationMs);
    void FadeOutMusic(int durationMs);
    // The fade advances by dt (called at the start of each update).
    void FadeStep(int dt);
    // Stores the volume (clamped), then ApplyVolume.
    void SetMusicVolume(int volume);
    // The stored musVolume to the channels; during a fade its start and end
    // are clamped to it instead.
    void ApplyVolume();
    // The ambient loop's sample (0 = none), set by the underwater effects.
    void SetAmbientSample(uint32_t sample) { m_s.ambientSample = sample; }
    uint32_t AmbientSample() const { return m_s.ambientSample; }
    // Frees the music (shutdown).
    void FreeMusic();

    const String& CurrentName() const { return m_s.name; }
    uint32_t Music() const { return m_s.music; }
    uint32_t AmbientChannel() const { return m_s.ambientChannel; }
    bool Fading() const { return m_s.remaining > 0; }
    int FadeRemaining() const { return m_s.remaining; }
    int FadeStart() const { return m_s.startVolume; }
    int FadeEnd() const { return m_s.endVolume; }

private:
    void SetVolumes(int volume);

    MusicBackend& m_backend;
    MusicState m_s;
};
