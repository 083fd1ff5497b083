// The underwater atmosphere's numbers without a device: the view sway and
// the breathing projection of the current time, the caustics projection
// matrix, and the corners of the god-ray shafts and the bubble column.
// The caller draws them; times are the frame timer's milliseconds.
#pragma once

#include <stdint.h>

#include "units.h"

// T . R . T^-1: the view turned about the level's centre by sin(now *
// 0.0002 pi) degrees about y, for a level of width x height cells.
Matrix4 WobbleSway(uint32_t now, int width, int height);
// The projection for a viewport of w0 x h0 pixels at now (near 20, far
// 7000); *fov (may be null) gets F.
Matrix4 WobbleProjection(uint32_t now, float w0, float h0, float* fov);
// Rotation of -30 degrees about x with a uniform scale strength x scale.
Matrix4 CausticsProjection(float strength, float causticsScale);

// One corner of a world quad.
struct QuadCorner
{
    Vector3 position;
    uint32_t colour;
    float u, v;
};

// The four shafts at clock ms seen from eye: four corners each.
void GodRayCorners(uint32_t clock, const Vector3& eye, QuadCorner out[4][4]);
// The bubble column's two quads (narrow, wide) at clock seen from eye.
void BubbleCorners(uint32_t clock, const Vector3& eye, QuadCorner out[2][4]);
