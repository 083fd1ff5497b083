/*
 * Draws two underwater effects as textured quads in world space: four shafts of light and a column
 * of bubbles made of two strips. Both read the eye position from the device, have the corners
 * worked out from it and the clock, copy them into the shared batch and flush. Because the corners
 * depend on the eye, they are rebuilt on each draw and nothing is kept between frames.
 */
#include "underwaterdraw.h"

#include "quadbatch.h"
#include "underwater.h"

namespace {

// The shafts and the bubble strips are flat quads turned toward the eye
// with one winding (clockwise on screen): culling, clockwise or the level's
// counter-clockwise, would hide them, so they draw with culling off.
const int CULL_NONE = 0;
const int BLEND_ONE_INVERSE_SOURCE = 17;
const int BLEND_ALPHA = 2;
const int DEPTH_TEST_ONLY = 2;
const int STAGE_COLOUR = 1;
const int STAGE_ALPHA = 0;
const int PRESET_OFF = 0;
const int PRESET_TEXTURE = 1;
const int PRESET_MODULATE = 3;
const int RAYS_ALPHA_REF = 8;
const int MIN_RAY_BITS = 32;

// Stage 0 combines the texture as the presets say; stage 1 is switched off.
void SetSingleStage(RenderDevice& device, int colour, int alpha)
{
    device.SetTextureStageOp(0, STAGE_COLOUR, colour);
    device.SetTextureStageOp(0, STAGE_ALPHA, alpha);
    device.SetTextureStageOp(1, STAGE_COLOUR, PRESET_OFF);
    device.SetTextureStageOp(1, STAGE_ALPHA, PRESET_OFF);
}

}  // namespace

void AddWorldCorners(QuadBatch& batch, const QuadCorner* corners)
{
    WorldVertex* v = batch.ReserveWorldQuad();
    // When the batch hands out no space, the quad is dropped and the others still draw.
    if (!v)
        return;
    for (int i = 0; i < 4; ++i) {
        v[i].x = corners[i].position.x;
        v[i].y = corners[i].position.y;
        v[i].z = corners[i].position.z;
        v[i].colour = corners[i].colour;
        v[i].u = corners[i].u;
        v[i].v = corners[i].v;
    }
}

void DrawGodRayShafts(RenderDevice& device, QuadBatch& batch, TextureHandle texture, uint32_t clock)
{
    // Starts at 0 so that a device which reports nothing counts as too shallow and gets no shafts.
    int bits = 0;
    device.GetBackBufferFormatName(&bits);
    if (bits < MIN_RAY_BITS)
        return;
    device.ApplyMatrix();
    device.PushSetCullMode(CULL_NONE);
    device.PushSetBlendMode(BLEND_ONE_INVERSE_SOURCE);
    device.PushSetLighting(false);
    device.PushSetFogEnable(false);
    device.PushSetDepthMode(DEPTH_TEST_ONLY);
    device.SetAlphaTest(RAYS_ALPHA_REF);
    device.SetTexture(0, &texture, -1.0f);
    // Alpha comes from the texture alone, so the corner colours tint the shafts without changing
    // their alpha.
    SetSingleStage(device, PRESET_MODULATE, PRESET_TEXTURE);
    Vector3 eye;
    device.GetEyePosition(&eye);
    QuadCorner corners[4][4];
    GodRayCorners(clock, eye, corners);
    batch.Begin(QuadBatch::WORLD_FORMAT);
    for (const QuadCorner* shaft : corners)
        AddWorldCorners(batch, shaft);
    batch.Flush();
    // The pops need not mirror the order of the pushes, since each kind of state has its own push
    // and pop. They must come after the flush, though.
    device.PopLighting();
    device.PopBlendMode();
    device.PopCullMode();
    device.PopFogEnable();
    device.SetAlphaTest(0);
    device.PopDepthMode();
}

// Restores only depth and culling. The blend mode and texture stages stay as set here, while
// lighting, fog and alpha test are whatever the caller has in force.
void DrawBubbleColumn(RenderDevice& device, QuadBatch& batch, TextureHandle texture, uint32_t clock)
{
    device.PushSetDepthMode(DEPTH_TEST_ONLY);
    device.PushSetCullMode(CULL_NONE);
    batch.Begin(QuadBatch::WORLD_FORMAT);
    device.SetTexture(0, &texture, -1.0f);
    device.SetBlendMode(BLEND_ALPHA);
    SetSingleStage(device, PRESET_MODULATE, PRESET_MODULATE);
    Vector3 eye;
    device.GetEyePosition(&eye);
    QuadCorner corners[2][4];
    BubbleCorners(clock, eye, corners);
    for (const QuadCorner* quad : corners)
        AddWorldCorners(batch, quad);
    batch.Flush();
    device.PopCullMode();
    device.PopDepthMode();
}
