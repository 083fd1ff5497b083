// Drawing helpers of the Game's 2-D screens: rectangles given in virtual
// 1024 x 768 units, mapped to back-buffer pixels by the render device and
// drawn at once through the quad batch with whatever is bound on stage 0.
#pragma once

#include <stdint.h>

#include "quadbatch.h"
#include "renderdevice.h"

// Stage 0 colour and alpha modulate (3), stage 1 off (0).
inline void PresetScreenStages(RenderDevice* device)
{
    device->SetTextureStageOp(0, 0, 3);
    device->SetTextureStageOp(0, 1, 3);
    device->SetTextureStageOp(1, 0, 0);
    device->SetTextureStageOp(1, 1, 0);
}

// Binds texture on stage 0 with time -1 (animated textures play); a
// negative handle leaves the stage empty.
inline void BindScreenTexture(RenderDevice* device, TextureHandle texture)
{
    device->SetTexture(0, texture >= 0 ? &texture : nullptr, -1.0f);
}

// The rectangle (x0, y0)-(x1, y1) of the virtual screen in colour.
inline void DrawVirtualRect(RenderDevice* device, QuadBatch* batch, float x0, float y0, float x1, float y1,
                            uint32_t colour)
{
    device->VirtualToScreen(&x0, &y0);
    device->VirtualToScreen(&x1, &y1);
    batch->AddRect(x0, y0, x1, y1, colour);
}
