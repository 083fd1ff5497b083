/*
 * Turns an effect id into what it sets off: particles, a light, a floating text, a sound and a
 * camera shake, in whatever mix the id has. SpawnEffect looks up each part on its own and adds the
 * effects it builds to the world; an id without some part skips it. The Make methods build single
 * effects from explicit values and leave adding them to the caller. Entities come from the world's
 * registry, and without one only texts and shakes remain.
 */
#include "effects.h"

#include "effectids.h"
#include "enginecore.h"
#include "registry.h"
#include "world.h"

namespace {

// The seven bubble columns of "bubbles": the position, x +- 50 and the four
// corners (x +- 50, y +- 50).
const float BUBBLE_OFFSETS[7][2] = {{0, 0}, {50, 0}, {-50, 0}, {50, 50}, {50, -50}, {-50, 50}, {-50, -50}};

}  // namespace

// The shake time and force are references to the caller's variables, which SpawnEffect writes, so
// they must outlive the spawner.
EffectSpawner::EffectSpawner(World& world, EffectCanvas* canvas, EffectSound* sound, int& shakeTime, float& shakeForce)
    : m_world(world), m_canvas(canvas), m_sound(sound), m_shakeTime(shakeTime), m_shakeForce(shakeForce)
{
}

const char* EffectSpawner::SpecialText(int id)
{
    switch (id) {
    case EFFECT_LIFE_EATEN: return "+Life";
    case EFFECT_FREEZE_EATEN: return "Freeze";
    case EFFECT_SPEED_UP_EATEN: return "Haste";
    case EFFECT_INVULNERABILITY_EATEN: return "Invulnerable";
    case EFFECT_OVERWHELM_EATEN: return "Angry";
    case EFFECT_FAST_RELOAD_EATEN: return "Reload";
    default: return nullptr;
    }
}

// Null when the id has no particle entity or its system is not loaded. The effect uses the
// registry's particle system, so that must stay loaded as long as the effect.
ParticleEffect* EffectSpawner::CreateParticleEffect(int id)
{
    EntityRegistry* registry = m_world.m_services.registry;
    PsysEntity* entity = registry ? registry->Psys(id) : nullptr;
    if (!entity || !entity->system)
        return nullptr;
    return new ParticleEffect(m_canvas, entity->system);
}

// The lifetime comes from the entity, not from the rules' fxTimeOut as for particles and texts.
LightEffect* EffectSpawner::CreateLightEffect(int id)
{
    EntityRegistry* registry = m_world.m_services.registry;
    LightEntity* entity = registry ? registry->Light(id) : nullptr;
    if (!entity)
        return nullptr;
    LightEffect* light = new LightEffect(m_canvas);
    light->m_timeToLive = entity->timeToLive;
    light->m_radius = entity->radius;
    light->m_colour = entity->color;
    light->m_flare = entity->flare != 0;
    return light;
}

// Returns null when the id has no particle system, so the caller has to check before adding it.
ParticleEffect* EffectSpawner::MakeParticleEffect(int id, const Vector3& pos, int timeToLive)
{
    ParticleEffect* effect = CreateParticleEffect(id);
    if (effect) {
        effect->m_pos = pos;
        effect->m_timeToLive = timeToLive;
    }
    return effect;
}

LightEffect* EffectSpawner::MakeLightEffect(const Vector3& pos, float radius, uint32_t colour, bool flare,
                                            int timeToLive)
{
    LightEffect* light = new LightEffect(m_canvas);
    light->m_pos = pos;
    light->m_radius = radius;
    light->m_colour = colour;
    light->m_flare = flare;
    light->m_timeToLive = timeToLive;
    return light;
}

TextEffect* EffectSpawner::MakeTextEffect(const char* text, const Vector3& pos, int timeToLive, float scale,
                                          uint32_t colour)
{
    // The lifetime is also the text's timeout, so its fade ends just as its time runs out.
    TextEffect* effect = new TextEffect(m_canvas, text, timeToLive);
    effect->m_pos = pos;
    effect->m_timeToLive = timeToLive;
    effect->m_scale = scale;
    // The top byte is dropped because TextEffect::Draw puts its own alpha there.
    effect->m_colour = colour & 0xFFFFFFu;
    return effect;
}

// The parts are independent checks, not alternatives: one id can shake the camera, show particles,
// text and light, and play a sound in the same call.
void EffectSpawner::SpawnEffect(int id, const Vector3& position, float scale)
{
    const Rules& rules = m_world.m_level.m_rules;
    if (id == EFFECT_BUBBLES) {
        // Each column is a full spawn of its own at the same scale and height z; the call then
        // goes on with the parts of the bubbles id itself.
        for (const float* offset : BUBBLE_OFFSETS)
            SpawnEffect(EFFECT_BUBBLE_COLUMN, Vector3{position.x + offset[0], position.y + offset[1], position.z},
                        scale);
    }
    // The nested call sets the shake and also plays whatever the major shake's id has, before the
    // bag's own parts.
    if (id == EFFECT_BAG_BREAK || id == EFFECT_BAG_DROP)
        SpawnEffect(EFFECT_SHAKE_MAJOR, position, 1.0f);
    if (id == EFFECT_SHAKE_MINOR || id == EFFECT_SHAKE_MAJOR) {
        // A new shake replaces the running one instead of adding to it. A minor shake has half the
        // force: a rule value of 10 gives 5.
        m_shakeTime = rules.cameraShakeTout;
        m_shakeForce = (float)rules.cameraShakeForce * (id == EFFECT_SHAKE_MINOR ? 0.5f : 1.0f);
    }
    if (ParticleEffect* particles = CreateParticleEffect(id)) {
        particles->m_scale = scale;
        particles->m_timeToLive = rules.fxTimeOut;
        particles->m_pos = position;
        m_world.AddEffect(particles);
    }
    if (const char* text = SpecialText(id)) {
        TextEffect* effect = new TextEffect(m_canvas, text, rules.fxTimeOut);
        effect->m_scale = scale;
        effect->m_timeToLive = rules.fxTimeOut;
        effect->m_pos = position;
        m_world.AddEffect(effect);
    }
    // Only scale and position are set here; CreateLightEffect has already filled in lifetime,
    // radius, colour and flare.
    if (LightEffect* light = CreateLightEffect(id)) {
        light->m_scale = scale;
        light->m_pos = position;
        m_world.AddEffect(light);
    }
    PlaySound(id, position);
}

// The volume setting is read at each play, so a change applies to the next sound. The position
// matters only for sounds marked as 3D.
void EffectSpawner::PlaySound(int id, const Vector3& position)
{
    EntityRegistry* registry = m_world.m_services.registry;
    SoundEntity* sound = registry ? registry->Sound(id) : nullptr;
    if (!sound || !m_sound)
        return;
    int volume = engineCore.sndVolume.GetInt();
    if (sound->threeD)
        m_sound->Play3D(sound->sample, position, volume);
    else
        m_sound->Play(sound->sample, volume);
}
