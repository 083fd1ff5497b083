// Level music through the sound library, with fades.
#include "music.h"

#include <string.h>

#include "gamelog.h"
#include "vfs.h"

GameMusic::GameMusic(MusicBackend& backend, const MusicState& state) : m_backend(backend), m_s(state) {}

void GameMusic::FreeMusic()
{
    if (m_s.music) {
        m_backend.MusicFree(m_s.music);
        m_s.music = 0;
    }
    // The name must go with the handle, or LoadMusic would take a later request for the same tune
    // as already met.
    m_s.name.clear();
}

void GameMusic::LoadMusic(const String& name)
{
    if (strcmp(name.text(), m_s.name.text()) == 0) {
        return;
    }
    FreeMusic();
    char* bytes = VfsLoadFile(name.text());
    if (!bytes) {
        GameLog("Cannot open file %s", name.text());
        return;
    }
    uint32_t length = VfsLastSize();
    m_s.music = m_backend.MusicLoad(bytes, length, MUSIC_LOOP_FLAG);
    // The file buffer is released before the result is checked, so a failed load does not leak it.
    VfsFreeFile(bytes);
    if (!m_s.music) {
        GameLog("Cannot load music: %s", name.text());
        return;
    }
    // Stored only after a successful load. A failed one leaves the name cleared, and the next
    // request for this tune tries again.
    m_s.name = name;
}

void GameMusic::PlayMusic()
{
    if (m_s.music) {
        m_backend.MusicPlay(m_s.music);
    }
    if (m_s.ambientSample) {
        // The old channel is stopped first, because its handle is overwritten below and could no
        // longer be stopped.
        if (m_s.ambientChannel) {
            m_backend.ChannelStop(m_s.ambientChannel);
        }
        m_s.ambientChannel = m_backend.SamplePlay(m_s.ambientSample);
    }
}

void GameMusic::StopMusic()
{
    if (m_s.music) {
        m_backend.ChannelStop(m_s.music);
    }
    if (m_s.ambientSample && m_s.ambientChannel) {
        m_backend.ChannelStop(m_s.ambientChannel);
        m_s.ambientChannel = 0;
    }
}

// Only records the fade. The volume moves as FadeStep is called with the elapsed time.
void GameMusic::FadeInMusic(int durationMs)
{
    m_s.duration = m_s.remaining = durationMs;
    m_s.startVolume = 0;
    m_s.endVolume = m_backend.MusicVolume();
}

void GameMusic::FadeOutMusic(int durationMs)
{
    m_s.duration = m_s.remaining = durationMs;
    m_s.startVolume = m_backend.MusicVolume();
    m_s.endVolume = 0;
}

void GameMusic::SetVolumes(int volume)
{
    if (m_s.music) {
        m_backend.ChannelSetVolume(m_s.music, volume);
    }
    if (m_s.ambientSample && m_s.ambientChannel) {
        m_backend.ChannelSetVolume(m_s.ambientChannel, volume);
    }
}

void GameMusic::FadeStep(int dt)
{
    if (m_s.remaining <= 0) {
        return;
    }
    m_s.remaining = m_s.remaining > dt ? m_s.remaining - dt : 0;
    // The last step uses the end volume itself, free of rounding. Before that it interpolates:
    // from 0 to 80 over 1000 ms, with 250 ms left, gives 60.
    int volume = m_s.endVolume;
    if (m_s.remaining > 0 && m_s.duration > 0) {
        float done = 1.0f - (float)m_s.remaining / (float)m_s.duration;
        volume = (int)(done * (float)(m_s.endVolume - m_s.startVolume) + (float)m_s.startVolume);
    }
    SetVolumes(volume);
}

void GameMusic::SetMusicVolume(int volume)
{
    m_backend.StoreMusicVolume(volume);
    ApplyVolume();
}

void GameMusic::ApplyVolume()
{
    int stored = m_backend.MusicVolume();
    if (m_s.remaining <= 0) {
        SetVolumes(stored);
        return;
    }
    // A running fade is not interrupted. Its ends are held within the stored volume and the next
    // FadeStep applies them, so a fade from 0 to 80 with 50 now stored ends at 50.
    auto clamp = [stored](int v) { return v < 0 ? 0 : v > stored ? stored : v; };
    m_s.startVolume = clamp(m_s.startVolume);
    m_s.endVolume = clamp(m_s.endVolume);
}
