// The Game's event effects: its sink of game events, the effects it makes
// for actors, the glow texture and the glow and lens-flare drawing, all on
// the effects' canvas and sound player that the Game keeps.
#include "effects.h"
#include "game.h"

void Game::SpawnEffect(int id, const Vector3& pos, float scale)
{
    if (m_world)
        EffectSpawner(*m_world, &m_effectCanvas, &m_effectSound, m_shakeTime, m_shakeForce).SpawnEffect(id, pos, scale);
}

ParticleEffect* Game::CreateParticleEffect(int id)
{
    if (!m_world)
        return nullptr;
    return EffectSpawner(*m_world, &m_effectCanvas, &m_effectSound, m_shakeTime, m_shakeForce).CreateParticleEffect(id);
}

LightEffect* Game::CreateLightEffect(int id)
{
    if (!m_world)
        return nullptr;
    return EffectSpawner(*m_world, &m_effectCanvas, &m_effectSound, m_shakeTime, m_shakeForce).CreateLightEffect(id);
}

void Game::CreateGlowTexture()
{
    // The 2-D services (quad batch, text, lens flares) join the canvas once
    // the Application provides them; until then glows, texts, flares and
    // particles draw nothing.
    m_effectCanvas.Init(m_device, nullptr, nullptr, nullptr);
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
