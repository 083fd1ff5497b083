// Gamma ramp, screenshot pixel conversion, format and result names.
#include <gtest/gtest.h>

#include "d3dx8.h"
#include "renderdevice.h"
#include "renderutil.h"

// The neutral ramp divides by 256, not 255, so it stops short of full scale: 128 gives 32767 and
// 255 gives 65279.
TEST(GammaRamp, NeutralIsLinearAndExtremesClamp)
{
    uint16_t ramp[256];
    BuildGammaRamp(0.5f, 0.5f, 0.5f, ramp);
    for (int i : {0, 1, 64, 128, 200, 255})
        EXPECT_EQ((uint16_t)((uint32_t)i * 65535u / 256u), ramp[i]) << i;
    EXPECT_EQ(32767, ramp[128]);
    EXPECT_EQ(65279, ramp[255]);
    // Contrast 1.0 doubles the distance from the middle: entry 255 goes from 0.996 to about 1.49
    // and clamps to 65535. Gamma 0 squares the input, 0.5 to 0.25, giving 16383; gamma 1 takes the
    // root, 0.25 to 0.5, giving 32767.
    struct Case
    {
        float g, b, c;
        int index;
        int expected;
    } cases[] = {
        {0.5f, 1.0f, 0.5f, 0, 32767},    // brightness adds half
        {0.5f, 0.0f, 0.5f, 128, 0},      // and takes half away
        {0.5f, 0.5f, 1.0f, 255, 65535},  // contrast 2 clamps at the top
        {0.5f, 0.5f, 1.0f, 0, 0},        // and at the bottom
        {0.0f, 0.5f, 0.5f, 128, 16383},  // exponent 2
        {1.0f, 0.5f, 0.5f, 64, 32767},   // exponent 0.5
    };
    for (const Case& c : cases) {
        BuildGammaRamp(c.g, c.b, c.c, ramp);
        // One step of slack covers the truncation of float results to integers.
        EXPECT_NEAR(c.expected, ramp[c.index], 1) << c.g << " " << c.b << " " << c.c;
    }
}

TEST(ScreenshotPixels, EveryBackBufferFormatConverts)
{
    // Output bytes run blue, green, red, then alpha. The 16-bit sources are little endian, so
    // {0xE0, 0x07} is 0x07E0. Five-bit channels shift up by 3, 0x1F to 0xF8, and six-bit green by
    // 2, 0x3F to 0xFC; the low bits stay zero.
    struct Case
    {
        D3DFORMAT format;
        std::vector<uint8_t> source;
        std::vector<uint8_t> expected;
        int bits;
    } cases[] = {
        {D3DFMT_A8R8G8B8, {0x10, 0x20, 0x30, 0x40}, {0x10, 0x20, 0x30, 0x40}, 32},
        {D3DFMT_X8R8G8B8, {0x10, 0x20, 0x30, 0x99}, {0x10, 0x20, 0x30}, 24},
        {D3DFMT_R5G6B5, {0x1F, 0x00}, {0xF8, 0x00, 0x00}, 24},    // pure blue
        {D3DFMT_R5G6B5, {0xE0, 0x07}, {0x00, 0xFC, 0x00}, 24},    // pure green
        {D3DFMT_R5G6B5, {0x00, 0xF8}, {0x00, 0x00, 0xF8}, 24},    // pure red
        {D3DFMT_X1R5G5B5, {0xE0, 0x03}, {0x00, 0xF8, 0x00}, 24},  // green
        {D3DFMT_X1R5G5B5, {0x00, 0xFC}, {0x00, 0x00, 0xF8}, 24},  // red, X bit ignored
        {D3DFMT_A1R5G5B5, {0x1F, 0x80}, {0xF8, 0x00, 0x00, 0xFF}, 32},
        {D3DFMT_A1R5G5B5, {0x1F, 0x00}, {0xF8, 0x00, 0x00, 0x00}, 32},
    };
    for (const Case& c : cases) {
        // The buffer holds exactly one converted pixel, and the 0xEE filler exposes any byte the
        // conversion leaves unwritten.
        std::vector<uint8_t> out(c.expected.size(), 0xEE);
        EXPECT_TRUE(ConvertTgaRow(c.format, c.source.data(), 1, out.data())) << FormatName(c.format);
        EXPECT_EQ(c.expected, out) << FormatName(c.format);
        EXPECT_EQ(c.bits, TgaBitsPerPixel(c.format));
    }
    uint8_t dummy[8] = {};
    // Formats without a conversion return false, so callers must check the result before using the
    // row.
    EXPECT_FALSE(ConvertTgaRow(D3DFMT_A4R4G4B4, dummy, 1, dummy));
    EXPECT_FALSE(ConvertTgaRow(D3DFMT_UNKNOWN, dummy, 1, dummy));
}

TEST(ScreenshotPixels, HeaderIsLittleEndian)
{
    uint8_t h[18];
    // Width 0x0320 (800) and height 0x0258 (600) have different high and low bytes, so a swapped
    // order would show at offsets 12 to 15.
    WriteTgaHeader(h, 0x0320, 0x0258, 24);
    const uint8_t expected[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x03, 0x58, 0x02, 24, 0x20};
    EXPECT_EQ(0, memcmp(expected, h, 18));
}

TEST(Names, FormatsAndResults)
{
    EXPECT_STREQ("X8R8G8B8", FormatName(D3DFMT_X8R8G8B8));
    EXPECT_STREQ("D24S8", FormatName(D3DFMT_D24S8));
    EXPECT_STREQ("DXT5", FormatName(D3DFMT_DXT5));
    EXPECT_STREQ("INDEX16", FormatName(D3DFMT_INDEX16));
    // Zero and unlisted values still give a printable name, never a null pointer.
    EXPECT_STREQ("UNKNOWN", FormatName(0));
    EXPECT_STREQ("UNKNOWN", FormatName(12345));
    EXPECT_STREQ("D3D_OK", HResultName(0));
    EXPECT_STREQ("D3DERR_INVALIDCALL", HResultName(D3DERR_INVALIDCALL));
    EXPECT_STREQ("E_OUTOFMEMORY", HResultName(E_OUTOFMEMORY));
    EXPECT_STREQ("D3DXERR_INVALIDMESH", HResultName(D3DXERR_INVALIDMESH));
    EXPECT_STREQ("D3DXERR_INVALIDDATA", HResultName(D3DXERR_INVALIDDATA));
    EXPECT_STREQ("E_FAIL", HResultName(E_FAIL));
    EXPECT_STREQ("unknown", HResultName((int32_t)0x88760b54u + 1000));
}
