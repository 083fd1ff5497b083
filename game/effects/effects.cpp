/*
 * Updates and draws the timed effects: particle systems, lights and floating texts. UpdateEffects
 * advances them all, while DrawEffects draws one kind at a time, so the caller picks the order of
 * the kinds. Particles and lights take their fade from the time left to live, texts take theirs
 * from their age. Drawing goes through the canvas, and an effect without one draws nothing.
 */
#include "effects.h"

#include <math.h>

#include "particles.h"

// Fades linearly over the last 500 of the lifetime: 250 left gives 0.5. A negative time to live
// gives full strength.
float EffectFade(int timeToLive)
{
    if (timeToLive >= 0 && timeToLive < 500)
        return (float)timeToLive * 0.002f;
    return 1.0f;
}

void UpdateEffects(const std::vector<Effect*>& effects, int dt)
{
    for (Effect* effect : effects)
        effect->Update(dt);
}

void DrawEffects(const std::vector<Effect*>& effects, int kind)
{
    for (Effect* effect : effects)
        if (effect->m_kind == kind)
            effect->Draw();
}

ParticleEffect::ParticleEffect(EffectCanvas* canvas, PSystem* system)
    : Effect(EFFECT_KIND_PARTICLES), m_canvas(canvas), m_system(system), m_pool(new ParticlePool)
{
}

ParticleEffect::~ParticleEffect() { delete m_pool; }

void ParticleEffect::Update(int dt)
{
    float fade = EffectFade(m_timeToLive);
    m_pool->m_emitter = MatrixTranslation(m_pos.x, m_pos.y, m_pos.z);
    // The scaled step is cut to whole milliseconds before it becomes seconds: 15 at scale 1.5 is
    // 22.5, so 0.022 is passed.
    if (m_system)
        m_system->Update(*m_pool, (float)(int)((float)dt * m_scale) / 1000.0f, fade);
}

void ParticleEffect::Draw()
{
    if (m_canvas && m_system)
        m_canvas->DrawParticles(*m_system, *m_pool);
}

LightEffect::LightEffect(EffectCanvas* canvas) : Effect(EFFECT_KIND_LIGHT), m_canvas(canvas) {}

void LightEffect::Update(int) { m_fade = EffectFade(m_timeToLive); }

void LightEffect::Draw()
{
    if (!m_canvas)
        return;
    m_canvas->DrawGlow(m_pos, m_radius * m_fade, m_colour);
    if (m_flare)
        m_canvas->DrawLensFlare(m_pos, m_fade * 0.5f);
}

TextEffect::TextEffect(EffectCanvas* canvas, const char* text, int timeOut)
    : Effect(EFFECT_KIND_TEXT), m_text(text), m_timeOut(timeOut), m_canvas(canvas)
{
}

// Runs from 0 to 1 over the timeout; a timeout of 0 or less counts as finished, which also avoids
// the division by zero.
float TextEffect::Progress() const
{
    if (m_timeOut <= 0)
        return 1.0f;
    float t = (float)m_age / (float)m_timeOut;
    return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
}

void TextEffect::Draw()
{
    if (!m_canvas)
        return;
    float t = Progress();
    float x = 0.0f, y = 0.0f;
    m_canvas->ProjectToVirtual(m_pos, &x, &y);
    // The text rises, shrinks and fades: at t = 0.5 the alpha is 127, the lift 50 and the scale
    // 1.15. The shadow has the same alpha, so both vanish together.
    uint32_t alpha = (uint32_t)(int)((1.0f - t) * 255.0f);
    m_canvas->PrintText(x, y - 100.0f * t, 1.5f - 0.7f * t, alpha << 24 | (m_colour & 0xFFFFFFu),
                        alpha << 24 | 0x111111u, m_text.text());
}

// Brightness falls with the distance from the centre: 128 in the middle, 79 at a distance of 8.
// The border is 0, so clamped addressing repeats no light past the edge.
uint8_t GlowTexel(int row, int column)
{
    if (row <= 0 || column <= 0 || row >= GLOW_SIZE - 1 || column >= GLOW_SIZE - 1)
        return 0;
    const int half = GLOW_SIZE / 2;
    // Both middle rows have distance 0, which keeps the glow symmetric for an even size.
    int kr = row >= half ? row - half : half - 1 - row;
    int kc = column >= half ? column - half : half - 1 - column;
    double d2 = (double)kr * kr + (double)kc * kc;
    double v = sqrt(1.0 / (d2 / 64.0 + 1.0)) - sqrt(d2) / 96.0;
    v = v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
    return (uint8_t)(int)(128.0 * v);
}

// out must hold GLOW_SIZE * GLOW_SIZE bytes, written row by row.
void BuildGlowTexels(uint8_t* out)
{
    for (int row = 0; row < GLOW_SIZE; ++row)
        for (int column = 0; column < GLOW_SIZE; ++column)
            out[row * GLOW_SIZE + column] = GlowTexel(row, column);
}
