// Pure helpers of the render device.
#include "renderutil.h"

#include <math.h>
#include <string.h>

static float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void BuildGammaRamp(float gamma, float brightness, float contrast, uint16_t ramp[256])
{
    // For settings from 0 to 1, 0.5 is neutral in all three: exponent 1, offset 0, slope 1. Gamma
    // 0 gives exponent 2 and darkens, gamma 1 gives 0.5 and brightens; contrast runs the slope
    // from 0.5 to 2.
    float p = gamma <= 0.5f ? 2.0f - 2.0f * gamma : 1.5f - gamma;
    float o = brightness - 0.5f;
    float s = contrast <= 0.5f ? contrast + 0.5f : 2.0f * contrast;
    for (int i = 0; i < 256; ++i) {
        // Clamping before powf keeps the base from going negative, and the second clamp keeps the
        // result within 16 bits. At neutral settings entry 128 is 32767 and entry 255 is 65279, as
        // i is divided by 256.
        float x = Clamp01(((float)i / 256.0f - 0.5f) * s + 0.5f);
        float v = Clamp01(powf(x, p) + o);
        ramp[i] = (uint16_t)(v * 65535.0f);
    }
}

// Must agree with the bytes per pixel ConvertTgaRow writes. Formats it cannot convert also get 24
// here, so its return value is what tells them apart.
int TgaBitsPerPixel(D3DFORMAT format) { return (format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5) ? 32 : 24; }

static void Put555(uint16_t p, uint8_t* d)
{
    // Writes blue, green, red. Five bits move to the top of the byte and the low three stay 0, so
    // full intensity becomes 248: 0x7C00 gives 0, 0, 248.
    d[0] = (uint8_t)((p << 3) & 0xF8);
    d[1] = (uint8_t)((p >> 2) & 0xF8);
    d[2] = (uint8_t)((p >> 7) & 0xF8);
}

// d needs width times 3 or 4 bytes, according to TgaBitsPerPixel. An unsupported format returns
// false and leaves d untouched.
bool ConvertTgaRow(D3DFORMAT format, const uint8_t* s, int width, uint8_t* d)
{
    switch (format) {
    // The bytes already lie in memory as blue, green, red, alpha, which is the TGA order.
    case D3DFMT_A8R8G8B8: memcpy(d, s, (size_t)width * 4); return true;
    case D3DFMT_X8R8G8B8:
        for (int i = 0; i < width; ++i, s += 4, d += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
        return true;
    case D3DFMT_R5G6B5:
        for (int i = 0; i < width; ++i, s += 2, d += 3) {
            uint16_t p = (uint16_t)(s[0] | (s[1] << 8));
            d[0] = (uint8_t)((p << 3) & 0xF8);
            // Green has six bits here, hence the wider mask and a maximum of 252.
            d[1] = (uint8_t)((p >> 3) & 0xFC);
            d[2] = (uint8_t)((p >> 8) & 0xF8);
        }
        return true;
    case D3DFMT_X1R5G5B5:
        for (int i = 0; i < width; ++i, s += 2, d += 3)
            Put555((uint16_t)(s[0] | (s[1] << 8)), d);
        return true;
    case D3DFMT_A1R5G5B5:
        for (int i = 0; i < width; ++i, s += 2, d += 4) {
            uint16_t p = (uint16_t)(s[0] | (s[1] << 8));
            Put555(p, d);
            // The single alpha bit becomes fully opaque or fully transparent.
            d[3] = (p & 0x8000) ? 255 : 0;
        }
        return true;
    default: return false;
    }
}

void WriteTgaHeader(uint8_t h[18], int width, int height, int bitsPerPixel)
{
    memset(h, 0, 18);
    // Type 2 is uncompressed true colour. Sizes are stored low byte first in 16 bits, so width 640
    // becomes 0x80, 0x02.
    h[2] = 2;
    h[12] = (uint8_t)(width & 0xFF);
    h[13] = (uint8_t)((width >> 8) & 0xFF);
    h[14] = (uint8_t)(height & 0xFF);
    h[15] = (uint8_t)((height >> 8) & 0xFF);
    h[16] = (uint8_t)bitsPerPixel;
    // Bit 5 puts the origin at the top left, so rows follow from the top down.
    h[17] = 0x20;
}

// Gauss-Jordan elimination beside an identity. Rows are scaled by their
// largest entry for the pivot choice; the first row wins ties.
Matrix4 InvertMatrix(const Matrix4& m)
{
    float a[4][4], b[4][4], scale[4];
    Matrix4 id = MatrixIdentity();
    memcpy(a, m.m, sizeof(a));
    memcpy(b, id.m, sizeof(b));
    for (int r = 0; r < 4; ++r) {
        scale[r] = 0.0f;
        for (int c = 0; c < 4; ++c)
            if (fabsf(a[r][c]) > scale[r])
                scale[r] = fabsf(a[r][c]);
        // A row of zeros has no inverse and would also cause a division by zero in the pivot
        // ratios; the identity is returned, as for a zero pivot below.
        if (scale[r] == 0.0f)
            return id;
    }
    for (int k = 0; k < 4; ++k) {
        int pivot = k;
        float best = fabsf(a[k][k]) / scale[k];
        for (int r = k + 1; r < 4; ++r) {
            float ratio = fabsf(a[r][k]) / scale[r];
            if (ratio > best) {
                best = ratio;
                pivot = r;
            }
        }
        if (pivot != k) {
            for (int c = 0; c < 4; ++c) {
                float t = a[k][c];
                a[k][c] = a[pivot][c];
                a[pivot][c] = t;
                t = b[k][c];
                b[k][c] = b[pivot][c];
                b[pivot][c] = t;
            }
            float t = scale[k];
            scale[k] = scale[pivot];
            scale[pivot] = t;
        }
        if (a[k][k] == 0.0f)
            return id;
        // This pass clears the entries below the diagonal; the loop after it works from the last
        // column back and clears those above.
        for (int r = k + 1; r < 4; ++r) {
            float f = a[r][k] / a[k][k];
            for (int c = 0; c < 4; ++c) {
                a[r][c] -= f * a[k][c];
                b[r][c] -= f * b[k][c];
            }
        }
    }
    for (int k = 3; k >= 0; --k) {
        for (int r = 0; r < k; ++r) {
            float f = a[r][k] / a[k][k];
            for (int c = 0; c < 4; ++c) {
                a[r][c] -= f * a[k][c];
                b[r][c] -= f * b[k][c];
            }
        }
        // Scaling waits until the rows above are done, because f already contains the division by
        // the pivot. Scaling row k earlier would divide twice.
        float inv = 1.0f / a[k][k];
        for (int c = 0; c < 4; ++c)
            b[k][c] *= inv;
    }
    Matrix4 out;
    memcpy(out.m, b, sizeof(b));
    return out;
}

Matrix4 RotationMatrix(float x, float y, float z, float angle)
{
    // Goes through a quaternion, so the axis must have unit length and the angle is in radians. A
    // quarter turn about z makes row 0 (0, 1, 0), taking +x to +y for row vectors.
    float h = angle * 0.5f;
    float sh = sinf(h);
    float qx = x * sh, qy = y * sh, qz = z * sh, qw = cosf(h);
    return MatrixSet(1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy + qz * qw), 2 * (qx * qz - qy * qw), 0,
                     2 * (qx * qy - qz * qw), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz + qx * qw), 0,
                     2 * (qx * qz + qy * qw), 2 * (qy * qz - qx * qw), 1 - 2 * (qx * qx + qy * qy), 0, 0, 0, 0, 1);
}

Matrix4 AffineMultiply(const Matrix4& a, const Matrix4& b)
{
    Matrix4 out;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
            // Only the translation row picks up b's translation. The fourth column of both inputs
            // is taken as 0, 0, 0, 1 and is not read.
            if (i == 3)
                out.m[i][j] += b.m[3][j];
        }
        out.m[i][3] = i == 3 ? 1.0f : 0.0f;
    }
    return out;
}

// The arrays are static, so the returned pointer stays valid and needs no freeing.
const FormatCandidate* FormatCandidates(FormatList list, int* count)
{
    static const FormatCandidate textureA[] = {
        {D3DFMT_A1R5G5B5, 16}, {D3DFMT_A4R4G4B4, 16}, {D3DFMT_A8R8G8B8, 32},
        {D3DFMT_DXT5, 0},      {D3DFMT_DXT3, 0},      {D3DFMT_DXT1, 0},
    };
    static const FormatCandidate textureB[] = {
        {D3DFMT_A4R4G4B4, 16}, {D3DFMT_A8R8G8B8, 32}, {D3DFMT_DXT5, 0}, {D3DFMT_DXT3, 0}, {D3DFMT_DXT1, 0},
    };
    static const FormatCandidate renderTarget[] = {
        {D3DFMT_A1R5G5B5, 16}, {D3DFMT_A4R4G4B4, 16}, {D3DFMT_A8R8G8B8, 32}, {D3DFMT_X1R5G5B5, 16},
        {D3DFMT_X4R4G4B4, 16}, {D3DFMT_X8R8G8B8, 32}, {D3DFMT_R5G6B5, 16},
    };
    static const FormatCandidate depth[] = {
        {D3DFMT_D24S8, 32}, {D3DFMT_D15S1, 16}, {D3DFMT_D24X4S4, 32},
        {D3DFMT_D24X8, 32}, {D3DFMT_D16, 16},   {D3DFMT_D32, 32},
    };
    // The counts are written by hand and must follow a change to the arrays. A list value without
    // its own case gets the depth formats.
    switch (list) {
    case FORMATS_TEXTURE_A: *count = 6; return textureA;
    case FORMATS_TEXTURE_B: *count = 5; return textureB;
    case FORMATS_RENDER_TARGET: *count = 7; return renderTarget;
    default: *count = 6; return depth;
    }
}
