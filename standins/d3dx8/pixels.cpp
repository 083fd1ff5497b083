// Pixel format conversion, including DXT1/3/5 decoding by hand and
// encoding through stb_dxt.
#include "pixels.h"

#include "d3dxlocal.h"

#include <string.h>

#define STB_DXT_IMPLEMENTATION
#define STB_DXT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_dxt.h>
#pragma GCC diagnostic pop

// Converts images between Direct3D pixel formats and 32-bit ARGB words, which serve as the common
// form in both directions. The size functions say how many bytes a pixel, block or row takes, and
// a result of 0 marks a format that is not handled. Block formats go through 4 x 4 decoding or
// encoding, while the others are handled row by row with the single-pixel pack and unpack rules.
// The caller supplies all buffers, and nothing is kept between calls.
bool PixelFormatIsDxt(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

int PixelBytes(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8: return 2;
    case D3DFMT_L8:
    case D3DFMT_A8: return 1;
    default: return 0;
    }
}

int PixelBlockBytes(D3DFORMAT format)
{
    if (format == D3DFMT_DXT1)
        return 8;
    return PixelFormatIsDxt(format) ? 16 : 0;
}

bool PixelFormatKnown(D3DFORMAT format) { return PixelBytes(format) != 0 || PixelBlockBytes(format) != 0; }

bool PixelFormatHasAlpha(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_A8:
    // DXT1 counts as having alpha because its three-colour mode has a transparent entry.
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return true;
    default: return false;
    }
}

uint64_t PixelRowBytes(D3DFORMAT format, uint32_t width)
{
    // A partly filled block still takes its full size: a DXT1 row 5 pixels wide has 2 blocks, so
    // 16 bytes. Widening before the addition keeps a large width from wrapping.
    if (PixelFormatIsDxt(format))
        return (((uint64_t)width + 3) / 4) * (uint64_t)PixelBlockBytes(format);
    return (uint64_t)width * (uint64_t)PixelBytes(format);
}

uint32_t PixelRows(D3DFORMAT format, uint32_t height)
{
    return PixelFormatIsDxt(format) ? (uint32_t)(((uint64_t)height + 3) / 4) : height;
}

// The top bits are repeated at the bottom so that the full range is reached: 31 becomes 248 | 7 =
// 255, and 0 stays 0.
static uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
static uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }
static uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// Channels are cut to their top bits without rounding. Formats with unused high bits get them set
// to one. PackRow calls this with a constant format, so the switch can be settled at compile time.
static inline uint32_t PackOne(D3DFORMAT format, uint32_t c)
{
    uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    switch (format) {
    case D3DFMT_A8R8G8B8: return c;
    case D3DFMT_X8R8G8B8: return c | 0xFF000000u;
    case D3DFMT_R8G8B8: return c & 0xFFFFFFu;
    case D3DFMT_R5G6B5: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    case D3DFMT_X1R5G5B5: return 0x8000u | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    // The single alpha bit is set from alpha 128 upwards.
    case D3DFMT_A1R5G5B5: return (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case D3DFMT_A4R4G4B4: return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    case D3DFMT_X4R4G4B4: return 0xF000u | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    // The weights add up to 256 and 128 rounds, so a grey pixel keeps its value: white gives (255
    // * 256 + 128) >> 8 = 255.
    case D3DFMT_L8: return (r * 77 + g * 150 + b * 29 + 128) >> 8;
    case D3DFMT_A8: return a;
    case D3DFMT_A8L8: return a << 8 | ((r * 77 + g * 150 + b * 29 + 128) >> 8);
    default: return 0;
    }
}

uint32_t PackArgb(D3DFORMAT format, uint32_t c) { return PackOne(format, c); }

uint32_t UnpackArgb(D3DFORMAT format, uint32_t v)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: return v;
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8: return v | 0xFF000000u;
    case D3DFMT_R5G6B5: return Argb(255, Expand5(v >> 11 & 31), Expand6(v >> 5 & 63), Expand5(v & 31));
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return Argb(format == D3DFMT_X1R5G5B5 || (v & 0x8000) ? 255 : 0, Expand5(v >> 10 & 31), Expand5(v >> 5 & 31),
                    Expand5(v & 31));
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        // Multiplying by 17 repeats the four bits in both halves of the byte, so 15 becomes 255
        // and 8 becomes 136.
        return Argb(format == D3DFMT_X4R4G4B4 ? 255 : (v >> 12 & 15) * 17, (v >> 8 & 15) * 17, (v >> 4 & 15) * 17,
                    (v & 15) * 17);
    case D3DFMT_L8: return Argb(255, v & 0xFF, v & 0xFF, v & 0xFF);
    // A format with alpha alone has no colour to give, so it reads as black.
    case D3DFMT_A8: return Argb(v & 0xFF, 0, 0, 0);
    case D3DFMT_A8L8: return Argb(v >> 8 & 0xFF, v & 0xFF, v & 0xFF, v & 0xFF);
    default: return 0;
    }
}

// The four colours of a DXT colour block; threeColour: DXT1's mode with a
// transparent fourth entry when colour 0 <= colour 1.
static void DxtPalette(const uint8_t* block, bool dxt1, uint32_t palette[4])
{
    // The mode is chosen by comparing the two raw 16-bit values, not the expanded colours, so both
    // forms are kept.
    uint32_t c0 = ReadLe(block, 2), c1 = ReadLe(block + 2, 2);
    uint32_t a = UnpackArgb(D3DFMT_R5G6B5, c0), b = UnpackArgb(D3DFMT_R5G6B5, c1);
    palette[0] = a;
    palette[1] = b;
    uint32_t mix2[3], mix3[3], transparent = 0;
    // Channel 0 is blue and channel 2 is red, which is why the mixes are passed to Argb in reverse
    // order.
    for (int ch = 0; ch < 3; ++ch) {
        uint32_t x = a >> (8 * ch) & 0xFF, y = b >> (8 * ch) & 0xFF;
        if (!dxt1 || c0 > c1) {
            // The added 1 rounds to the nearest third: 255 and 0 mix to 511 / 3 = 170 and 256 / 3
            // = 85.
            mix2[ch] = (2 * x + y + 1) / 3;
            mix3[ch] = (x + 2 * y + 1) / 3;
        } else {
            mix2[ch] = (x + y) / 2;
            mix3[ch] = 0;
        }
    }
    palette[2] = Argb(255, mix2[2], mix2[1], mix2[0]);
    palette[3] = (!dxt1 || c0 > c1) ? Argb(255, mix3[2], mix3[1], mix3[0]) : transparent;
}

static void DecodeDxtBlock(D3DFORMAT format, const uint8_t* block, uint32_t out[16])
{
    // The 16-byte formats keep their alpha in the first 8 bytes and the colour block after it.
    const uint8_t* colour = format == D3DFMT_DXT1 ? block : block + 8;
    uint32_t palette[4];
    DxtPalette(colour, format == D3DFMT_DXT1, palette);
    // Each texel has a 2-bit palette index, starting at the lowest bits with the top left texel
    // and going row by row.
    uint32_t bits = ReadLe(colour + 4, 4);
    for (int i = 0; i < 16; ++i)
        out[i] = palette[bits >> (2 * i) & 3];
    if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
        for (int i = 0; i < 16; ++i) {
            // Two texels share a byte, with the even one in the low half. The 4-bit alpha is
            // spread to 8 bits by 17.
            uint32_t a = (block[i / 2] >> (4 * (i & 1))) & 15;
            out[i] = (out[i] & 0xFFFFFFu) | (a * 17) << 24;
        }
    } else if (format == D3DFMT_DXT4 || format == D3DFMT_DXT5) {
        uint32_t a0 = block[0], a1 = block[1], alpha[8] = {a0, a1};
        // The order of the end points picks the mode. With a0 = 255 and a1 = 0 there are six steps
        // between them, the first being 1533 / 7 = 219. With a0 = 0 and a1 = 255 there are four,
        // the first being 257 / 5 = 51, and entries 6 and 7 are fixed at 0 and 255.
        for (int i = 2; i < 8; ++i)
            alpha[i] = a0 > a1 ? ((8 - i) * a0 + (i - 1) * a1 + 3) / 7
                       : i < 6 ? ((6 - i) * a0 + (i - 1) * a1 + 2) / 5
                               : (i == 6 ? 0 : 255);
        // The sixteen 3-bit indices fill 48 bits, so the six bytes are gathered into a 64-bit
        // value. An index may cross a byte border.
        uint64_t abits = 0;
        for (int i = 0; i < 6; ++i)
            abits |= (uint64_t)block[2 + i] << (8 * i);
        for (int i = 0; i < 16; ++i)
            out[i] = (out[i] & 0xFFFFFFu) | alpha[abits >> (3 * i) & 7] << 24;
    }
}

static void EncodeDxtBlock(D3DFORMAT format, const uint32_t argb[16], uint8_t* block)
{
    unsigned char rgba[64];
    // stb_dxt reads its input as bytes in the order R, G, B, A, so each ARGB word is taken apart.
    for (int i = 0; i < 16; ++i) {
        rgba[4 * i + 0] = (unsigned char)(argb[i] >> 16);
        rgba[4 * i + 1] = (unsigned char)(argb[i] >> 8);
        rgba[4 * i + 2] = (unsigned char)argb[i];
        rgba[4 * i + 3] = (unsigned char)(argb[i] >> 24);
    }
    if (format == D3DFMT_DXT1) {
        // With the alpha argument 0, stb_dxt writes only the 8-byte colour block, which is the
        // whole of a DXT1 block.
        stb_compress_dxt_block(block, rgba, 0, STB_DXT_HIGHQUAL);
        return;
    }
    // With the alpha argument 1, stb_dxt writes 16 bytes: the interpolated alpha block, then the
    // colours.
    if (format == D3DFMT_DXT4 || format == D3DFMT_DXT5) {
        stb_compress_dxt_block(block, rgba, 1, STB_DXT_HIGHQUAL);
        return;
    }
    // stb_dxt does not make the explicit 4-bit alpha of DXT2 and DXT3, so it is packed here in the
    // layout that DecodeDxtBlock reads. Alpha 135 is stored as 8 and comes back as 136.
    for (int i = 0; i < 8; ++i)
        block[i] = (uint8_t)((rgba[4 * (2 * i) + 3] >> 4) | (rgba[4 * (2 * i + 1) + 3] >> 4) << 4);
    stb_compress_dxt_block(block + 8, rgba, 0, STB_DXT_HIGHQUAL);
}

bool PixelsToArgb(D3DFORMAT format, const uint8_t* source, int64_t pitch, uint32_t width, uint32_t height,
                  uint32_t* out)
{
    if (PixelFormatIsDxt(format)) {
        int blockBytes = PixelBlockBytes(format);
        for (uint32_t by = 0; by < (height + 3) / 4; ++by)
            for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
                uint32_t texels[16];
                DecodeDxtBlock(format, source + by * pitch + (int64_t)bx * blockBytes, texels);
                for (uint32_t i = 0; i < 16; ++i) {
                    uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    // Texels outside the image are dropped: at width 6 the second block covers
                    // columns 4 to 7, and only 4 and 5 are kept.
                    if (x < width && y < height)
                        out[(size_t)y * width + x] = texels[i];
                }
            }
        return true;
    }
    int bytes = PixelBytes(format);
    if (!bytes)
        return false;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = source + (int64_t)y * pitch;
        uint32_t* o = out + (size_t)y * width;
        // The ARGB word already has this format's layout, so rows are copied whole. They go one at
        // a time because the pitch may be wider than the pixels.
        if (format == D3DFMT_A8R8G8B8)
            memcpy(o, row, (size_t)width * 4);
        else
            for (uint32_t x = 0; x < width; ++x)
                o[x] = UnpackArgb(format, ReadLe(row + (size_t)x * bytes, bytes));
    }
    return true;
}

// One row packed into a format known when compiled, so that the per-pixel
// work is the packing alone.
template <D3DFORMAT F, int BYTES>
static void PackRow(const uint32_t* source, uint32_t width, uint8_t* row)
{
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t v = PackOne(F, source[x]);
        // The lowest byte goes first, so a 24-bit pixel is stored as B, G, R.
        for (int i = 0; i < BYTES; ++i)
            row[(size_t)x * BYTES + (size_t)i] = (uint8_t)(v >> (8 * i));
    }
}

typedef void (*RowPacker)(const uint32_t* source, uint32_t width, uint8_t* row);

// The packer is chosen once per image instead of once per pixel. A8R8G8B8 has no entry because
// PixelsFromArgb copies it, so null stands for that format as well as for unknown ones.
static RowPacker PackerOf(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_X8R8G8B8: return PackRow<D3DFMT_X8R8G8B8, 4>;
    case D3DFMT_R8G8B8: return PackRow<D3DFMT_R8G8B8, 3>;
    case D3DFMT_R5G6B5: return PackRow<D3DFMT_R5G6B5, 2>;
    case D3DFMT_X1R5G5B5: return PackRow<D3DFMT_X1R5G5B5, 2>;
    case D3DFMT_A1R5G5B5: return PackRow<D3DFMT_A1R5G5B5, 2>;
    case D3DFMT_A4R4G4B4: return PackRow<D3DFMT_A4R4G4B4, 2>;
    case D3DFMT_X4R4G4B4: return PackRow<D3DFMT_X4R4G4B4, 2>;
    case D3DFMT_A8L8: return PackRow<D3DFMT_A8L8, 2>;
    case D3DFMT_L8: return PackRow<D3DFMT_L8, 1>;
    case D3DFMT_A8: return PackRow<D3DFMT_A8, 1>;
    default: return nullptr;
    }
}

bool PixelsFromArgb(D3DFORMAT format, const uint32_t* source, uint32_t width, uint32_t height, uint8_t* destination,
                    int64_t pitch)
{
    if (PixelFormatIsDxt(format)) {
        int blockBytes = PixelBlockBytes(format);
        for (uint32_t by = 0; by < (height + 3) / 4; ++by)
            for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
                uint32_t texels[16];
                for (uint32_t i = 0; i < 16; ++i) {
                    // Blocks past the edge repeat the last row and column.
                    uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    // At width 6, columns 6 and 7 both read column 5. This keeps the encoder from
                    // reading outside the source and from mixing foreign colours into the edge
                    // block.
                    x = x < width ? x : width - 1;
                    y = y < height ? y : height - 1;
                    texels[i] = source[(size_t)y * width + x];
                }
                EncodeDxtBlock(format, texels, destination + by * pitch + (int64_t)bx * blockBytes);
            }
        return true;
    }
    RowPacker pack = format == D3DFMT_A8R8G8B8 ? nullptr : PackerOf(format);
    // A null packer alone does not mean failure, hence the second look at the format. Nothing has
    // been written when this returns false.
    if (format != D3DFMT_A8R8G8B8 && !pack)
        return false;
    // Only the pixels of each row are written, and bytes between the row's end and the pitch keep
    // their value.
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = destination + (int64_t)y * pitch;
        const uint32_t* s = source + (size_t)y * width;
        if (pack)
            pack(s, width, row);
        else
            memcpy(row, s, (size_t)width * 4);
    }
    return true;
}
