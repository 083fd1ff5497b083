// The underwater atmosphere on the render device: the four god-ray shafts
// (back buffers of 32 bits per pixel only) and the rising bubble column,
// world quads through the quad batch with their corners from underwater.h.
// Every state pushed here is popped before returning; a texture of -1
// draws untextured. Main thread only.
#pragma once

#include <stdint.h>

#include "renderdevice.h"

class QuadBatch;
struct QuadCorner;

// The shafts at clock ms; nothing below 32 bits per pixel.
void DrawGodRayShafts(RenderDevice& device, QuadBatch& batch, TextureHandle texture, uint32_t clock);
// The two bubble quads at clock ms.
void DrawBubbleColumn(RenderDevice& device, QuadBatch& batch, TextureHandle texture, uint32_t clock);
// One world quad of four corners, reserved in the batch's open world batch.
void AddWorldCorners(QuadBatch& batch, const QuadCorner* corners);
