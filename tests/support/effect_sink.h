// A world sink for tests that play a world without the game's effects
// layer: the effects the world asks for are made as bare Effect objects of
// the kind and time to live asked (nothing drawn, the world owns them), and
// the score and lives flashes do nothing. Spawned events are left to the
// deriving sink.
#pragma once

#include <stdint.h>

#include "actor.h"
#include "world.h"

class EffectMakingSink : public WorldSink
{
public:
    void FlashScore() override {}
    void FlashLives(uint32_t) override {}
    Effect* CreateParticleEffect(int, const Vector3&, int ttl) override { return Made(EFFECT_KIND_PARTICLES, ttl); }
    Effect* CreateLightEffect(const Vector3&, float, uint32_t, bool, int ttl) override
    {
        return Made(EFFECT_KIND_LIGHT, ttl);
    }
    Effect* CreateTextEffect(const char*, const Vector3&, int ttl, float, uint32_t) override
    {
        return Made(EFFECT_KIND_TEXT, ttl);
    }

private:
    static Effect* Made(int kind, int ttl)
    {
        Effect* effect = new Effect(kind);
        effect->m_timeToLive = ttl;
        return effect;
    }
};
