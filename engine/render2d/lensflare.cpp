// Lens flares through the quad batch's one-quad helpers.
#include "lensflare.h"

#include <windows.h>
#include <mmsystem.h>

#include <math.h>
#include <stdio.h>

#include "quadbatch.h"
#include "stringkvx.h"

namespace {
// Draws a lens flare for a point in the world, either as one rotated sprite or as a chain of
// squares on the line through the screen centre. DrawLensFlare projects the point, records its
// screen position and visibility in the caller's FlareState, sets the render modes and hands over
// to DrawSprite or DrawChain. The chain's fade also lives in that state, so the caller must keep
// it between calls. Init has to come before LoadLensFlares, which loads nothing without a device.
struct ChainElement
{
    float position, size;
    uint8_t r, g, b;
};

const ChainElement CHAIN[FlareTextures::COUNT] = {
    {1.2f, 1.0f, 150, 150, 150}, {-0.7f, 0.5f, 200, 200, 250}, {-0.8f, 0.7f, 250, 140, 50},
    {-1.5f, 2.0f, 140, 200, 50}, {-0.5f, 0.5f, 250, 140, 50},  {-0.3f, 0.3f, 250, 140, 50},
};

const float MIN_INTENSITY = 0.003921569f;  // 1/255: below it nothing shows
const int BLEND_ADDITIVE = 15;
const int FLARE_TEXTURE_FLAGS = 2;

uint32_t SystemClock() { return timeGetTime(); }

// A channel of byte x intensity; intensities above 1 (brightness over 1)
// saturate instead of spilling into the next channel.
uint32_t Channel(uint8_t value, float intensity)
{
    int v = (int)((float)value * intensity);
    return (uint32_t)(v > 255 ? 255 : v);
}

// The bounds are inclusive, so merely touching an edge counts. A centre at x = -50 with half 60
// reaches 10 and overlaps horizontally.
bool Overlaps(float x, float y, float half, int width, int height)
{
    return x + half >= 0.0f && x - half <= (float)width && y + half >= 0.0f && y - half <= (float)height;
}
}  // namespace

LensFlares::LensFlares() : m_device(nullptr), m_batch(nullptr), m_clock(SystemClock) {}

void LensFlares::Init(RenderDevice* device, QuadBatch* batch, Clock clock)
{
    m_device = device;
    m_batch = batch;
    m_clock = clock ? clock : SystemClock;
}

int LensFlares::LoadLensFlares()
{
    for (int i = 0; i < FlareTextures::COUNT; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "data\\fx\\flare%d.bmp", i);
        if (m_device)
            m_device->LoadTexture(&m_textures.handles[i], String(name), FLARE_TEXTURE_FLAGS);
    }
    return 1;
}

void LensFlares::ReleaseLensFlares()
{
    for (TextureHandle& h : m_textures.handles) {
        if (h >= 0 && m_device)
            m_device->ReleaseTexture(&h);
        // Marks the slot empty, so a second call does not release the same texture again.
        h = -1;
    }
}

int LensFlares::DrawLensFlare(FlareState& state, int flags, const Vector3& position, float sizeFactor, float brightness)
{
    if (!m_device || !m_batch)
        return RESULT_NONE;
    Viewport viewport;
    m_device->GetViewport(&viewport);
    int width = (int)viewport.width, height = (int)viewport.height;
    float f = sizeFactor < 0.1f ? 0.1f : (sizeFactor > 1.0f ? 1.0f : sizeFactor);
    // At a viewport height of 480, s runs from 12 (factor held at 0.1) to 120 (factor 1).
    float s = (float)height * f * 0.25f;
    Vector3 projected;
    m_device->Project(&projected, &position);
    state.x = projected.x;
    state.y = projected.y;
    state.visible = 0;
    state.nearScreen = 0;
    // Both flags stay 0 unless z is above 1. The nearScreen square is four times as wide as the
    // visible one, so it also catches flares a little way off the screen.
    if (projected.z > 1.0f) {
        state.visible = Overlaps(state.x, state.y, s * 0.5f, width, height) ? 1 : 0;
        state.nearScreen = Overlaps(state.x, state.y, s * 2.0f, width, height) ? 1 : 0;
    }
    m_device->SetTextureStageOp(0, 1, 3);
    m_device->SetTextureStageOp(0, 0, 0);
    m_device->SetTextureStageOp(1, 1, 0);
    m_device->SetTextureStageOp(1, 0, 0);
    m_device->PushSetBlendMode(BLEND_ADDITIVE);
    m_device->PushSetDepthMode(0);
    int result = RESULT_NONE;
    if (state.visible) {
        // Bits 2 and 3 of flags are masked out, so they have no say in this choice.
        if ((flags & ~0xC) == FLAG_SPRITE)
            result = DrawSprite(state, s, width, height);
        else
            result = DrawChain(state, flags, s, width, height, brightness);
    }
    m_device->PopDepthMode();
    m_device->PopBlendMode();
    return result;
}

int LensFlares::DrawSprite(const FlareState& state, float s, int width, int height)
{
    float cx = (float)(width / 2), cy = (float)(height / 2);
    float dx = state.x - cx, dy = state.y - cy;
    // The turn grows with distance from the centre: none at the centre, and 10 * sqrt(0.25 * 0.25)
    // = 2.5 radians in a corner of the screen.
    float a = 10.0f * sqrtf((dx * dx + dy * dy) / ((float)width * width + (float)height * height) * 0.25f);
    float c = cosf(a), n = sinf(a);
    static const float OFFSETS[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    float corners[8];
    for (int i = 0; i < 4; ++i) {
        float u = OFFSETS[i][0] * s, v = OFFSETS[i][1] * s;
        corners[2 * i] = state.x + u * c - v * n;
        corners[2 * i + 1] = state.y + u * n + v * c;
    }
    m_device->SetTexture(0, &m_textures.handles[5], -1.0f);
    m_batch->AddQuad(corners, 0xFFFFFFFFu);
    return RESULT_SPRITE;
}

int LensFlares::DrawChain(FlareState& state, int flags, float s, int width, int height, float brightness)
{
    uint32_t now = m_clock();
    if (state.alpha == 1.0f) {
        state.fadeStamp = now;
    } else {
        // The unsigned difference stays right when the clock wraps. At 500 units since the stamp k
        // reaches 1 and the fade ends; before that alpha covers the fraction k of what remains, so
        // 0 becomes 0.2 at 100 units.
        float k = (float)(uint32_t)(now - state.fadeStamp) * 0.002f;
        state.alpha = k >= 1.0f ? 1.0f : state.alpha + k * (1.0f - state.alpha);
    }
    if (state.alpha == 0.0f)
        return RESULT_NONE;
    int cxi = width / 2, cyi = height / 2;
    float cx = (float)cxi, cy = (float)cyi;
    float dx = state.x - cx, dy = state.y - cy;
    // Each axis is scaled by its half-size, so r is 1 at the middle of any screen edge. The cube
    // below dims quickly: halfway out, r = 0.5 leaves 0.125 of the brightness.
    float r = sqrtf((dy / cy) * (dy / cy) + (dx / cx) * (dx / cx));
    if (r > 1.0f)
        r = 1.0f;
    float intensity = (1.0f - r) * (1.0f - r) * (1.0f - r) * state.alpha * brightness;
    if (intensity < MIN_INTENSITY)
        return RESULT_NONE;
    for (int i = 0; i < FlareTextures::COUNT; ++i) {
        const ChainElement& e = CHAIN[i];
        uint32_t colour =
            0xFF000000u | Channel(e.r, intensity) << 16 | Channel(e.g, intensity) << 8 | Channel(e.b, intensity);
        m_device->SetTexture(0, &m_textures.handles[i], -1.0f);
        // A position of 1 would lie on the flare itself; 1.2 lies beyond it, and negative values
        // fall on the far side of the centre.
        m_batch->AddSquare(cx + dx * e.position, cy + dy * e.position, s * e.size, colour);
    }
    if (!(flags & FLAG_WASH))
        return RESULT_CHAIN;
    // The cap keeps the full-screen wash at half strength or less: 0.5 * 255 truncates to 127 per
    // channel.
    float w = intensity > 0.5f ? 0.5f : intensity;
    uint32_t n = (uint32_t)(int)(w * 255.0f);
    TextureHandle none = -1;
    m_device->SetTexture(0, &none, -1.0f);
    m_batch->AddRect(0.0f, 0.0f, (float)width, (float)height, 0xFF000000u | n << 16 | n << 8 | n);
    return RESULT_CHAIN_AND_WASH;
}
