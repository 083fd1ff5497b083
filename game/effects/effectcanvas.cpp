/*
 * Draws the effects' particles, glows, lens flares and text through the render device, quad batch,
 * text service and flare renderer handed to Init. Each drawing call first checks for the services
 * it needs and does nothing without them. World positions are made relative to the eye before they
 * are projected or passed on. CreateGlowTexture has to run before DrawGlow has a texture to show,
 * and ReleaseGlowTexture gives it back while the device is still set.
 */
#include <stddef.h>

#include "effects.h"
#include "lensflare.h"
#include "particles.h"
#include "quadbatch.h"
#include "renderdevice.h"
#include "text.h"

// ReserveWorldQuad below casts one vertex type to the other, which works only while size and
// colour offset agree.
static_assert(sizeof(WorldQuadVertex) == sizeof(WorldVertex) &&
                  offsetof(WorldQuadVertex, colour) == offsetof(WorldVertex, colour),
              "the particle vertex is the quad batch's world vertex");

// The particle systems' world-space batch on the quad batch's world array.
class DeviceEffectCanvas::WorldBatch : public WorldQuadBatch
{
public:
    // The batch is borrowed: this adapter forwards to it and does not delete it.
    explicit WorldBatch(QuadBatch* batch) : m_batch(batch) {}
    void Begin(int format) override { m_batch->Begin(format); }
    WorldQuadVertex* ReserveWorldQuad() override
    {
        return reinterpret_cast<WorldQuadVertex*>(m_batch->ReserveWorldQuad());
    }
    void Flush() override { m_batch->Flush(); }

private:
    QuadBatch* m_batch;
};

namespace {

// Texture parameters 3 and 4 are the U and V addressing; 3 clamps.
const int TEXTURE_PARAM_ADDRESS_U = 3;
const int TEXTURE_PARAM_ADDRESS_V = 4;
const int TEXTURE_ADDRESS_CLAMP = 3;
// A plain managed texture, filled as grey bytes.
const int GLOW_TEXTURE_KIND = 2;
const int GLOW_FILL_KIND = 2;
// Lens flare of a light: the chain without the wash, at a fixed size.
const int LIGHT_FLARE_FLAGS = 2;
const float LIGHT_FLARE_SIZE = 0.44f;
// The effects' font: bold, character set 0.
const char* const EFFECT_FONT_FACE = "Tahoma";
const int EFFECT_FONT_SIZE = 20;
const int EFFECT_FONT_BOLD = 1;
const int PRINT_CENTRED = 1;

}  // namespace

DeviceEffectCanvas::DeviceEffectCanvas() {}

// Only the adapter and the flare state are owned; the services given to Init are left alone.
DeviceEffectCanvas::~DeviceEffectCanvas()
{
    delete m_worldBatch;
    delete m_flare;
}

// May be called again: the old adapter is replaced, as it points to the previous batch. A null
// batch leaves no adapter, and DrawParticles then draws nothing.
void DeviceEffectCanvas::Init(RenderDevice* device, QuadBatch* batch, TextService* text, LensFlares* flares)
{
    m_device = device;
    m_batch = batch;
    m_text = text;
    m_flares = flares;
    delete m_worldBatch;
    m_worldBatch = batch ? new WorldBatch(batch) : nullptr;
}

// Replaces an earlier glow texture. A failed fill returns false but keeps the created texture,
// which ReleaseGlowTexture still frees.
bool DeviceEffectCanvas::CreateGlowTexture()
{
    if (!m_device)
        return false;
    ReleaseGlowTexture();
    if (!m_device->CreateTexture(&m_glowTexture, GLOW_SIZE, GLOW_SIZE, GLOW_TEXTURE_KIND))
        return false;
    uint8_t texels[GLOW_SIZE * GLOW_SIZE];
    BuildGlowTexels(texels);
    bool filled = m_device->FillTexture(&m_glowTexture, GLOW_SIZE, GLOW_SIZE, texels, GLOW_FILL_KIND, 0);
    m_device->SetTextureParam(&m_glowTexture, TEXTURE_PARAM_ADDRESS_U, TEXTURE_ADDRESS_CLAMP);
    m_device->SetTextureParam(&m_glowTexture, TEXTURE_PARAM_ADDRESS_V, TEXTURE_ADDRESS_CLAMP);
    return filled;
}

void DeviceEffectCanvas::ReleaseGlowTexture()
{
    if (m_device && m_glowTexture >= 0)
        m_device->ReleaseTexture(&m_glowTexture);
    // -1 means no texture, so a second release does nothing.
    m_glowTexture = -1;
}

// Gives the point in the virtual coordinates that text is placed in; both are 0 without a device.
void DeviceEffectCanvas::ProjectToVirtual(const Vector3& position, float* x, float* y)
{
    *x = 0.0f;
    *y = 0.0f;
    if (!m_device)
        return;
    Vector3 eye, screen;
    m_device->GetEyePosition(&eye);
    Vector3 relative = Vec3Subtract(position, eye);
    // Project is given the position relative to the eye, not the world position.
    m_device->Project(&screen, &relative);
    *x = screen.x;
    *y = screen.y;
    m_device->ScreenToVirtual(x, y);
}

void DeviceEffectCanvas::PrintText(float x, float y, float scale, uint32_t colour, uint32_t shadow, const char* text)
{
    if (!m_text)
        return;
    FontHandle font = -1;
    m_text->LoadFont(&font, String(EFFECT_FONT_FACE), EFFECT_FONT_SIZE, EFFECT_FONT_BOLD, 0);
    m_text->PrintText(x, y, colour, text, PRINT_CENTRED, scale, nullptr, shadow);
}

void DeviceEffectCanvas::DrawParticles(PSystem& system, ParticlePool& pool)
{
    if (m_device && m_worldBatch)
        system.Render(m_device, *m_worldBatch, pool);
}

// Skips glows smaller than 5 and back buffers of 31 bits or fewer, so a 16-bit display shows none.
// The square is placed at the projected coordinates directly, without the virtual conversion that
// text needs.
void DeviceEffectCanvas::DrawGlow(const Vector3& position, float size, uint32_t colour)
{
    if (!m_device || !m_batch || size < 5.0f)
        return;
    int bits = 0;
    m_device->GetBackBufferFormatName(&bits);
    if (bits <= 31)
        return;
    Vector3 eye, screen;
    m_device->GetEyePosition(&eye);
    Vector3 relative = Vec3Subtract(position, eye);
    m_device->Project(&screen, &relative);
    m_device->SetTexture(0, &m_glowTexture, -1.0f);
    m_batch->AddSquare(screen.x, screen.y, size, colour);
}

void DeviceEffectCanvas::DrawLensFlare(const Vector3& position, float strength)
{
    if (!m_device || !m_flares)
        return;
    // Created on first use and then shared by the flares of all lights drawn on this canvas.
    if (!m_flare)
        m_flare = new FlareState;
    Vector3 eye;
    m_device->GetEyePosition(&eye);
    m_flares->DrawLensFlare(*m_flare, LIGHT_FLARE_FLAGS, Vec3Subtract(position, eye), LIGHT_FLARE_SIZE, strength);
}
