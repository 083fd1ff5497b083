// Reads the TGA screenshot the render device writes (SaveScreenshot) into
// memory for pixel checks, then deletes it. Header only: display tests of
// several folders include it.
#pragma once

#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

struct ScreenImage
{
    int width = 0, height = 0, bytes = 0;
    std::vector<uint8_t> pixels;
    // 0x00RRGGBB of the pixel at x, y (top-left origin).
    uint32_t At(int x, int y) const
    {
        const uint8_t* p = &pixels[((size_t)y * width + x) * bytes];
        return (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
    }
};

// The screenshot "screen00.tga" of the current folder, which is deleted.
inline bool TakeScreenImage(ScreenImage* image)
{
    FILE* f = fopen("screen00.tga", "rb");
    if (!f)
        return false;
    uint8_t h[18];
    bool ok = fread(h, 1, 18, f) == 18 && h[2] == 2 && h[17] == 0x20;
    if (ok) {
        image->width = h[12] | h[13] << 8;
        image->height = h[14] | h[15] << 8;
        image->bytes = h[16] / 8;
        image->pixels.resize((size_t)image->width * image->height * image->bytes);
        ok = image->bytes >= 3 && fread(image->pixels.data(), 1, image->pixels.size(), f) == image->pixels.size();
    }
    fclose(f);
    DeleteFileA("screen00.tga");
    return ok;
}

// True when every channel of two 0x00RRGGBB colours differs by at most tolerance.
inline bool ColourNear(uint32_t expected, uint32_t actual, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int e = (expected >> shift) & 0xFF, a = (actual >> shift) & 0xFF;
        if (abs(e - a) > tolerance)
            return false;
    }
    return true;
}
