// Event effects: what a game event (an effect id at a position) shows and
// plays. The entity registry binds an id to a particle system, a light (a
// glow sprite with an optional lens flare) and a sound; some ids add a text
// that rises and fades, extra bubble columns or a camera shake.
//
// Rules:
// - Effects live in the World's effect list (added through
//   World::AddEffect, so never while the list is walked) and are destroyed
//   when their time to live reaches 0 or the level is cleaned; -1 lives
//   until an owner gives it a time.
// - An effect draws through the EffectCanvas it was made with; the canvas
//   must outlive every effect made with it. DeviceEffectCanvas is the one
//   on the render device; tests hand in a recording one.
// - A particle effect owns its pool of 300 particles, never its template
//   (the registry's).
// - Sounds take sndVolume at the moment they are played.
// Main thread only.
#pragma once

#include <stdint.h>

#include <vector>

#include "actor.h"
#include "stringkvx.h"

class LensFlares;
class ParticlePool;
class PSystem;
class QuadBatch;
class RenderDevice;
class TextService;
class World;
struct FlareState;

// What effects draw with.
class EffectCanvas
{
public:
    virtual ~EffectCanvas() {}
    // The 1024 x 768 virtual-screen point of a world position.
    virtual void ProjectToVirtual(const Vector3& position, float* x, float* y) = 0;
    // Text centred at a virtual-screen point in the effects' font.
    virtual void PrintText(float x, float y, float scale, uint32_t colour, uint32_t shadow, const char* text) = 0;
    virtual void DrawParticles(PSystem& system, ParticlePool& pool) = 0;
    // A glow sprite of half size size around position.
    virtual void DrawGlow(const Vector3& position, float size, uint32_t colour) = 0;
    virtual void DrawLensFlare(const Vector3& position, float strength) = 0;
};

// The fade of an effect's last 500 ms: 1 unless 0 <= timeToLive < 500,
// then timeToLive * 0.002.
float EffectFade(int timeToLive);

// Every effect's update (dt) in list order. The frame runs it in play and,
// while a level end is pending, in the level screen too, so that effects
// go on fading until the level ends.
void UpdateEffects(const std::vector<Effect*>& effects, int dt);
// The draw operation of every effect of one kind (EFFECT_KIND_*), in list
// order: the scene draws particles, texts and lights in three passes.
void DrawEffects(const std::vector<Effect*>& effects, int kind);

// A running particle system at the position; the template's clock runs
// scale times as fast.
class ParticleEffect : public Effect
{
public:
    ParticleEffect(EffectCanvas* canvas, PSystem* system);
    ~ParticleEffect() override;

    // The emitter moves to the position, then the pool advances by
    // trunc(dt * scale) ms with the fade as brightness.
    void Update(int dt) override;
    void Draw() override;

    PSystem* System() const { return m_system; }
    ParticlePool& Pool() { return *m_pool; }

private:
    EffectCanvas* m_canvas;
    PSystem* m_system;     // not owned
    ParticlePool* m_pool;  // owned
};

// A glow of radius * fade around the position, with a lens flare of
// strength fade * 0.5 when the flare flag is set.
class LightEffect : public Effect
{
public:
    explicit LightEffect(EffectCanvas* canvas);

    void Update(int dt) override;
    void Draw() override;

    uint32_t m_colour = 0xFFFFFFFF;
    float m_radius = 1000.0f;
    bool m_flare = false;
    float m_fade = 1.0f;

private:
    EffectCanvas* m_canvas;
};

// A text that rises 100 virtual pixels and shrinks from scale 1.5 to 0.8
// while it fades out over timeOut ms.
class TextEffect : public Effect
{
public:
    // timeOut is the fxTimeOut the text was made with.
    TextEffect(EffectCanvas* canvas, const char* text, int timeOut);

    void Update(int dt) override { m_age += dt; }
    void Draw() override;
    // age / timeOut clamped to 0..1; 1 when timeOut <= 0 (no division by
    // zero, no alpha wrapped past 0 or 255).
    float Progress() const;

    String m_text;
    int m_age = 0;
    int m_timeOut;
    uint32_t m_colour = 0xFFFFFF;  // RGB of the text; the shadow is 0x111111

private:
    EffectCanvas* m_canvas;
};

// The glow texture: GLOW_SIZE x GLOW_SIZE intensity bytes, brightest (128)
// at the centre, 0 on the outermost rows and columns.
const int GLOW_SIZE = 64;
// The texel at row, column; 0 outside the texture.
uint8_t GlowTexel(int row, int column);
// Every texel, row after row, into out (GLOW_SIZE * GLOW_SIZE bytes).
void BuildGlowTexels(uint8_t* out);

// Plays the samples of sound entities.
class EffectSound
{
public:
    virtual ~EffectSound() {}
    // A plain sound: start 0, default frequency, volume, default pan and
    // looping.
    virtual void Play(uint32_t sample, int volume) = 0;
    // A 3-D sound at position, without orientation or velocity.
    virtual void Play3D(uint32_t sample, const Vector3& position, int volume) = 0;
};

// EffectSound on bass.dll, bound at run time from the program's folder;
// without the DLL every call does nothing.
class BassEffectSound : public EffectSound
{
public:
    void Play(uint32_t sample, int volume) override;
    void Play3D(uint32_t sample, const Vector3& position, int volume) override;
};

// Turns game events into effects. The world gives the effect list, the
// current rules (fxTimeOut, cameraShakeTout, cameraShakeForce) and the
// registry (its services); sound may be null (silent). A camera shake sets
// the shake time (ms) and force (degrees) that the frame reads. Cheap to
// make: it keeps references only.
class EffectSpawner
{
public:
    EffectSpawner(World& world, EffectCanvas* canvas, EffectSound* sound, int& shakeTime, float& shakeForce);

    // The special behaviour of the id, then its particles, text, light and
    // sound; an id bound to none of them makes nothing.
    void SpawnEffect(int id, const Vector3& position, float scale);
    // A new particle effect of the id's template with scale 1 (the caller
    // sets its time to live and position); null without a template.
    ParticleEffect* CreateParticleEffect(int id);
    // A new light from the id's light entity (time to live, radius, colour,
    // flare); null without one.
    LightEffect* CreateLightEffect(int id);
    // The world sink's makers for actors: a particle effect of the id's
    // template (null without one), a light, a rising text of an RGB colour
    // (alpha comes from the fade) whose time out is its time to live; each
    // at pos with its time to live (-1 for ever), not yet added.
    ParticleEffect* MakeParticleEffect(int id, const Vector3& pos, int timeToLive);
    LightEffect* MakeLightEffect(const Vector3& pos, float radius, uint32_t colour, bool flare, int timeToLive);
    TextEffect* MakeTextEffect(const char* text, const Vector3& pos, int timeToLive, float scale, uint32_t colour);
    // The pickup text of an id ("+Life", "Freeze", ...); null for others.
    static const char* SpecialText(int id);

private:
    void PlaySound(int id, const Vector3& position);

    World& m_world;
    EffectCanvas* m_canvas;
    EffectSound* m_sound;
    int& m_shakeTime;
    float& m_shakeForce;
};

// EffectCanvas on the render device: projection through the device's eye,
// the effects' font ("Tahoma" 20 bold) through the text service, particles
// through the quad batch's world array, glow sprites with the glow texture
// and lens flares with one flare state kept for the whole run.
class DeviceEffectCanvas : public EffectCanvas
{
public:
    DeviceEffectCanvas();
    ~DeviceEffectCanvas() override;

    // Any of them may be null: what needs it then draws nothing.
    void Init(RenderDevice* device, QuadBatch* batch, TextService* text, LensFlares* flares);

    // Makes the 64 x 64 glow texture (clamped in U and V); false with the
    // device's log line when it cannot be made or filled.
    bool CreateGlowTexture();
    // Releases it; the handle becomes -1.
    void ReleaseGlowTexture();
    int GlowTexture() const { return m_glowTexture; }

    void ProjectToVirtual(const Vector3& position, float* x, float* y) override;
    void PrintText(float x, float y, float scale, uint32_t colour, uint32_t shadow, const char* text) override;
    void DrawParticles(PSystem& system, ParticlePool& pool) override;
    // Only with a back buffer of more than 31 bits per pixel and size >= 5.
    void DrawGlow(const Vector3& position, float size, uint32_t colour) override;
    void DrawLensFlare(const Vector3& position, float strength) override;

private:
    class WorldBatch;

    RenderDevice* m_device = nullptr;
    QuadBatch* m_batch = nullptr;
    TextService* m_text = nullptr;
    LensFlares* m_flares = nullptr;
    WorldBatch* m_worldBatch = nullptr;
    int m_glowTexture = -1;         // texture handle
    FlareState* m_flare = nullptr;  // made on first use
};
