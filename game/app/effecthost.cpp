// The Game's event effects: its sink of game events, the effects it makes
// for actors, the glow texture and the glow and lens-flare drawing, all on
// the effects' canvas and sound player that the Game keeps.
#include "effects.h"
#include "game.h"

EffectSpawner Game::Spawner()
{
    return EffectSpawner(*m_world, &m_effectCanvas, &m_effectSound, m_shakeTime, m_shakeForce);
}

void Game::SpawnEffect(int id, const Vector3& pos, float scale)
{
    if (m_world)
        Spawner().SpawnEffect(id, pos, scale);
}

ParticleEffect* Game::CreateParticleEffect(int id)
{
    return m_world ? Spawner().CreateParticleEffect(id) : nullptr;
}

LightEffect* Game::CreateLightEffect(int id) { return m_world ? Spawner().CreateLightEffect(id) : nullptr; }

Effect* Game::CreateParticleEffect(int id, const Vector3& pos, int timeToLive)
{
    return m_world ? Spawner().MakeParticleEffect(id, pos, timeToLive) : nullptr;
}

Effect* Game::CreateLightEffect(const Vector3& pos, float radius, uint32_t colour, bool flare, int timeToLive)
{
    return m_world ? Spawner().MakeLightEffect(pos, radius, colour, flare, timeToLive) : nullptr;
}

Effect* Game::CreateTextEffect(const char* text, const Vector3& pos, int timeToLive, float scale, uint32_t colour)
{
    return m_world ? Spawner().MakeTextEffect(text, pos, timeToLive, scale, colour) : nullptr;
}

void Game::CreateGlowTexture()
{
    // Glows, texts, flares and particles draw through the Application's
    // 2-D services.
    m_effectCanvas.Init(m_device, Quads(), Text(), Flares());
    m_effectCanvas.CreateGlowTexture();
    m_glowTexture = m_effectCanvas.GlowTexture();
}

void Game::ReleaseGlowTexture()
{
    m_effectCanvas.ReleaseGlowTexture();
    m_glowTexture = -1;
}

void Game::DrawGlow(const Vector3& pos, float size, uint32_t colour) { m_effectCanvas.DrawGlow(pos, size, colour); }

void Game::DrawLensFlare(const Vector3& pos, float strength) { m_effectCanvas.DrawLensFlare(pos, strength); }
