// Pure helpers of the render device: gamma ramp, screenshot pixel
// conversion, matrix inverse and rotation, format candidate lists.
#pragma once

#include <d3d8.h>
#include <stdint.h>

#include "units.h"

// One channel of the ramp for gamma, brightness, contrast (0..1, 0.5 neutral).
void BuildGammaRamp(float gamma, float brightness, float contrast, uint16_t ramp[256]);

// Bits per pixel of the screenshot file: 32 for A8R8G8B8 and A1R5G5B5,
// else 24.
int TgaBitsPerPixel(D3DFORMAT format);
// Converts one row of width pixels into TGA order (blue, green, red
// [, alpha]); false for a format that has no conversion (nothing written).
bool ConvertTgaRow(D3DFORMAT format, const uint8_t* source, int width, uint8_t* destination);
// The 18-byte header.
void WriteTgaHeader(uint8_t header[18], int width, int height, int bitsPerPixel);

// Gauss-Jordan with scaled partial pivoting; the identity when singular.
Matrix4 InvertMatrix(const Matrix4& m);
// Rotation by angle about a unit axis (row-vector convention).
Matrix4 RotationMatrix(float x, float y, float z, float angle);
// a x b read as affine matrices; the result's fourth column is 0, 0, 0, 1.
Matrix4 AffineMultiply(const Matrix4& a, const Matrix4& b);

// The candidate format lists with their bit classes (0 = compressed).
struct FormatCandidate
{
    D3DFORMAT format;
    int bitClass;
};

enum FormatList
{
    FORMATS_TEXTURE_A = 0,
    FORMATS_TEXTURE_B = 1,
    FORMATS_RENDER_TARGET = 2,
    FORMATS_DEPTH = 3,
};

const FormatCandidate* FormatCandidates(FormatList list, int* count);
