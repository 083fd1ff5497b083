// The rectangle record of the GUI and of text drawing: origin and size in
// floats (virtual-screen units where the GUI uses it).
#pragma once

struct Rect
{
    float x, y, width, height;

    Rect() : x(0), y(0), width(0), height(0) {}
    // From two corners, unordered and unclamped: a reversed pair gives a
    // negative size.
    Rect(float x0, float y0, float x1, float y1) : x(x0), y(y0), width(x1 - x0), height(y1 - y0) {}
};

static_assert(sizeof(Rect) == 16, "Rect is four floats");
