// The BMP reader: the OS/2 core header (12 bytes) and the Windows ones
// (40, 52, 56, 108 and 124 bytes); 1-, 4- and 8-bit palette pictures, plain
// or run-length packed (BI_RLE8, BI_RLE4), 16- and 32-bit pictures with
// the default channels (5-5-5; 8-8-8 and an alpha byte) or masks of their
// own (BI_BITFIELDS, BI_ALPHABITFIELDS), 24-bit pictures; rows bottom-up,
// or top-down under a negative height. A picture whose alpha is 0
// everywhere is opaque: many writers leave the alpha byte of 32-bit
// pixels 0.
#include "d3dxlocal.h"

#include <string.h>

namespace {

const uint32_t FILE_HEADER_BYTES = 14;
const uint32_t CORE_HEADER_BYTES = 12;
const uint32_t INFO_HEADER_BYTES = 40;
// The first header with the colour masks in it, and the first with alpha.
const uint32_t V2_HEADER_BYTES = 52;
const uint32_t V3_HEADER_BYTES = 56;

enum Compression : uint32_t
{
    PLAIN = 0,
    RLE8 = 1,
    RLE4 = 2,
    BITFIELDS = 3,
    ALPHABITFIELDS = 6,
};

// The escapes of packed pixel data: a 0 count and then one of these, or
// the length of an absolute run.
enum Escape : uint8_t
{
    END_OF_LINE = 0,
    END_OF_BITMAP = 1,
    DELTA = 2,
};

struct Channel
{
    uint32_t mask, shift, bits;
};

struct BmpHeader
{
    uint32_t width, height;
    bool topDown;
    uint32_t bits, compression;
    Channel channels[4];  // red, green, blue, alpha
    uint64_t paletteOffset;
    uint32_t paletteEntries, entryBytes;
    uint64_t dataOffset, rowBytes;
};

bool HeaderSizeRead(uint32_t size)
{
    return size == CORE_HEADER_BYTES || size == INFO_HEADER_BYTES || size == V2_HEADER_BYTES ||
           size == V3_HEADER_BYTES || size == 108 || size == 124;
}

bool BitsRead(uint32_t bits, uint32_t compression, bool core)
{
    switch (compression) {
    case PLAIN: return bits == 1 || bits == 4 || bits == 8 || bits == 24 || (!core && (bits == 16 || bits == 32));
    case RLE8: return bits == 8;
    case RLE4: return bits == 4;
    case BITFIELDS:
    case ALPHABITFIELDS: return bits == 16 || bits == 32;
    default: return false;
    }
}

Channel ChannelOf(uint32_t mask)
{
    if (!mask)
        return Channel{0, 0, 0};
    uint32_t shift = (uint32_t)__builtin_ctz(mask);
    return Channel{mask, shift, 32u - (uint32_t)__builtin_clz(mask) - shift};
}

// The masks of a 16- or 32-bit picture; masksEnd is moved past masks that
// follow a 40-byte header.
HRESULT ReadMasks(const uint8_t* p, UINT size, uint32_t headerBytes, BmpHeader* h, uint64_t* masksEnd)
{
    uint32_t masks[4] = {0x7C00, 0x3E0, 0x1F, 0};
    if (h->bits == 32) {
        const uint32_t wide[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
        memcpy(masks, wide, sizeof(masks));
    }
    if (h->compression == BITFIELDS || h->compression == ALPHABITFIELDS) {
        uint32_t count = h->compression == ALPHABITFIELDS ? 4 : 3;
        if (headerBytes >= V2_HEADER_BYTES)
            count = headerBytes >= V3_HEADER_BYTES ? 4 : 3;
        else
            *masksEnd += 4 * count;
        if (*masksEnd > size)
            return FailDetail(D3DXERR_INVALIDDATA, "BMP: colour masks truncated (%u bytes)", size);
        masks[3] = 0;
        for (uint32_t i = 0; i < count; ++i)
            masks[i] = Le32(p + FILE_HEADER_BYTES + INFO_HEADER_BYTES + 4 * i);
    }
    for (int i = 0; i < 4; ++i)
        h->channels[i] = ChannelOf(masks[i]);
    return D3D_OK;
}

HRESULT ReadSizes(const uint8_t* p, uint32_t headerBytes, BmpHeader* h, uint32_t* paletteUsed)
{
    const uint8_t* info = p + FILE_HEADER_BYTES;
    int64_t width, height;
    uint32_t planes;
    if (headerBytes == CORE_HEADER_BYTES) {
        width = Le16(info + 4);
        height = Le16(info + 6);
        planes = Le16(info + 8);
        h->bits = Le16(info + 10);
        h->compression = PLAIN;
        *paletteUsed = 0;
    } else {
        width = (int32_t)Le32(info + 4);
        height = (int32_t)Le32(info + 8);
        planes = Le16(info + 12);
        h->bits = Le16(info + 14);
        h->compression = Le32(info + 16);
        *paletteUsed = Le32(info + 32);
    }
    if (planes != 1)
        return FailDetail(D3DXERR_INVALIDDATA, "BMP: %u colour planes", planes);
    h->topDown = height < 0;
    int64_t rows = height < 0 ? -height : height;
    if (width <= 0 || rows == 0 || width > MAX_IMAGE_DIMENSION || rows > MAX_IMAGE_DIMENSION)
        return FailDetail(D3DXERR_INVALIDDATA, "BMP: bad size %lld x %lld", (long long)width, (long long)height);
    h->width = (uint32_t)width;
    h->height = (uint32_t)rows;
    if (!BitsRead(h->bits, h->compression, headerBytes == CORE_HEADER_BYTES))
        return FailDetail(D3DXERR_INVALIDDATA, "BMP: %u bits per pixel with compression %u not read", h->bits,
                          h->compression);
    return D3D_OK;
}

// The palette lies between the headers and the pixel data; entries that
// the file leaves out are opaque black.
HRESULT ReadPaletteExtent(UINT size, uint32_t used, BmpHeader* h)
{
    h->paletteEntries = 0;
    if (h->bits > 8)
        return D3D_OK;
    uint32_t most = 1u << h->bits;
    uint64_t room = (h->dataOffset - h->paletteOffset) / h->entryBytes;
    h->paletteEntries = (uint32_t)(used && used < most ? used : most);
    if (room < h->paletteEntries)
        h->paletteEntries = (uint32_t)room;
    if (h->paletteEntries == 0)
        return FailDetail(D3DXERR_INVALIDDATA, "BMP: %u-bit picture without a palette", h->bits);
    if (h->paletteOffset + (uint64_t)h->paletteEntries * h->entryBytes > size)
        return FailDetail(D3DXERR_INVALIDDATA, "BMP: palette truncated (%u bytes)", size);
    return D3D_OK;
}

bool IsPacked(const BmpHeader& h) { return h.compression == RLE8 || h.compression == RLE4; }

HRESULT ParseHeader(const uint8_t* p, UINT size, BmpHeader* h)
{
    if (size < FILE_HEADER_BYTES + 4)
        return FailDetail(D3DXERR_INVALIDDATA, "BMP: header truncated (%u bytes)", size);
    uint32_t headerBytes = Le32(p + FILE_HEADER_BYTES);
    if (!HeaderSizeRead(headerBytes))
        return FailDetail(D3DXERR_INVALIDDATA, "BMP: info header of %u bytes not read", headerBytes);
    uint64_t masksEnd = (uint64_t)FILE_HEADER_BYTES + headerBytes;
    if (masksEnd > size)
        return FailDetail(D3DXERR_INVALIDDATA, "BMP: header truncated (%u bytes)", size);
    uint32_t paletteUsed = 0;
    HRESULT hr = ReadSizes(p, headerBytes, h, &paletteUsed);
    if (SUCCEEDED(hr) && h->bits >= 16)
        hr = ReadMasks(p, size, headerBytes, h, &masksEnd);
    if (FAILED(hr))
        return hr;
    h->paletteOffset = masksEnd;
    h->entryBytes = headerBytes == CORE_HEADER_BYTES ? 3 : 4;
    h->dataOffset = Le32(p + 10);
    if (h->dataOffset < masksEnd || h->dataOffset > size)
        return FailDetail(D3DXERR_INVALIDDATA, "BMP: pixel data offset %llu outside %llu..%u",
                          (unsigned long long)h->dataOffset, (unsigned long long)masksEnd, size);
    hr = ReadPaletteExtent(size, paletteUsed, h);
    if (FAILED(hr))
        return hr;
    h->rowBytes = ((uint64_t)h->width * h->bits + 31) / 32 * 4;
    uint64_t need = h->dataOffset + h->rowBytes * h->height;
    if (!IsPacked(*h) && need > size)
        return FailDetail(D3DXERR_INVALIDDATA, "BMP: pixel data needs %llu bytes, the file has %u",
                          (unsigned long long)need, size);
    return D3D_OK;
}

bool HasAlpha(const BmpHeader& h) { return h.bits >= 16 && h.channels[3].mask != 0; }

// The palette as ARGB, every one of the 256 possible indices filled.
void ReadPalette(const uint8_t* p, const BmpHeader& h, uint32_t* palette)
{
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u;
    for (uint32_t i = 0; i < h.paletteEntries; ++i) {
        const uint8_t* e = p + h.paletteOffset + (uint64_t)i * h.entryBytes;
        palette[i] = 0xFF000000u | (uint32_t)e[2] << 16 | (uint32_t)e[1] << 8 | e[0];
    }
}

// The index of pixel x in a row of 1-, 4- or 8-bit pixels (the leftmost in
// the top bits of a byte).
uint32_t IndexAt(const uint8_t* row, uint32_t x, uint32_t bits)
{
    uint32_t perByte = 8 / bits;
    uint32_t shift = 8 - bits * (x % perByte + 1);
    return (uint32_t)(row[x / perByte] >> shift) & ((1u << bits) - 1);
}

// A channel of a masked pixel expanded to 8 bits by repeating its bits
// (5 bits v: v << 3 | v >> 2), so that the largest value gives 255.
uint32_t ExpandChannel(uint32_t value, uint32_t bits)
{
    if (bits >= 8)
        return value >> (bits - 8);
    uint32_t out = 0, filled = 0;
    for (; filled < 8; filled += bits)
        out = out << bits | value;
    return out >> (filled - 8);
}

uint32_t ChannelValue(const Channel& c, uint32_t pixel, uint32_t absent)
{
    return c.mask ? ExpandChannel((pixel & c.mask) >> c.shift, c.bits) : absent;
}

uint32_t MaskedPixel(const BmpHeader& h, uint32_t v)
{
    return ChannelValue(h.channels[3], v, 0xFF) << 24 | ChannelValue(h.channels[0], v, 0) << 16 |
           ChannelValue(h.channels[1], v, 0) << 8 | ChannelValue(h.channels[2], v, 0);
}

// One row of an uncompressed picture as ARGB.
void ReadRow(const uint8_t* row, const BmpHeader& h, const uint32_t* palette, uint32_t* out)
{
    for (uint32_t x = 0; x < h.width; ++x) {
        const uint8_t* at = row + (size_t)x * (h.bits / 8);
        switch (h.bits) {
        case 16: out[x] = MaskedPixel(h, Le16(at)); break;
        case 24: out[x] = 0xFF000000u | (uint32_t)at[2] << 16 | (uint32_t)at[1] << 8 | at[0]; break;
        case 32: out[x] = MaskedPixel(h, Le32(at)); break;
        default: out[x] = palette[IndexAt(row, x, h.bits)]; break;
        }
    }
}

// Walks BI_RLE8 or BI_RLE4 data, file row 0 first, and writes each pixel
// that lies inside the picture as its palette colour into out (rows in the
// picture's order), or nothing when out is null: the pass that checks the
// data before the picture is made, where an escape costs the same whatever
// it covers. Pixels that the data skips (deltas, early ends of a line or
// of the bitmap) are not written; pixels beyond the edge of a row are
// dropped. Gives false when the data ends before the bitmap does: only the
// end markers may be missing after the last pixel.
bool UnpackIndices(const uint8_t* p, UINT size, const BmpHeader& h, const uint32_t* palette, uint32_t* out)
{
    bool four = h.compression == RLE4;
    uint64_t x = 0, row = 0;
    ByteReader in(p, h.dataOffset, size);
    // count pixels from x on, pixel i of them of index indexOf(i).
    auto put = [&](uint32_t count, auto indexOf) {
        if (out) {
            uint32_t* line = out + (size_t)(h.topDown ? row : h.height - 1 - row) * h.width;
            for (uint32_t i = 0; i < count && x + i < h.width; ++i)
                line[x + i] = palette[indexOf(i)];
        }
        x += count;
    };
    while (row < h.height) {
        uint8_t count = 0, code = 0;
        if (!in.Byte(&count) || !in.Byte(&code))
            return row + 1 == h.height && x >= h.width;
        if (count) {
            // A run of one index, or of two alternating ones for BI_RLE4.
            put(count, [four, code](uint32_t i) { return four ? (i & 1 ? code & 15 : code >> 4) : code; });
            continue;
        }
        const uint8_t* run = nullptr;
        switch (code) {
        case END_OF_LINE:
            x = 0;
            ++row;
            break;
        case END_OF_BITMAP: return true;
        case DELTA:
            if (!in.Take(2, &run))
                return false;
            x += run[0];
            row += run[1];
            break;
        default: {
            // An absolute run of code pixels, padded to a whole 16-bit word.
            uint32_t bytes = four ? (code + 1u) / 2 : code;
            if (!in.Take(bytes + (bytes & 1), &run))
                return false;
            put(code, [four, run](uint32_t i) { return four ? (i & 1 ? run[i / 2] & 15 : run[i / 2] >> 4) : run[i]; });
        }
        }
    }
    return true;
}

// The picture into out, top row first. Packed data is walked once before
// the picture is made, so that data which ends early costs no more than
// the file; the pixels it skips are of palette index 0.
HRESULT DecodePixels(const uint8_t* p, UINT size, const BmpHeader& h, std::vector<uint32_t>* out)
{
    if (IsPacked(h) && !UnpackIndices(p, size, h, nullptr, nullptr))
        return FailDetail(D3DXERR_INVALIDDATA, "BMP: packed pixel data ends before the bitmap does (%u bytes)", size);
    uint32_t palette[256];
    ReadPalette(p, h, palette);
    out->assign((size_t)h.width * h.height, IsPacked(h) ? palette[0] : 0);
    if (IsPacked(h)) {
        UnpackIndices(p, size, h, palette, out->data());
        return D3D_OK;
    }
    for (uint32_t r = 0; r < h.height; ++r)
        ReadRow(p + h.dataOffset + r * h.rowBytes, h, palette,
                out->data() + (size_t)(h.topDown ? r : h.height - 1 - r) * h.width);
    return D3D_OK;
}

// The rule of the file comment: alpha 0 everywhere means opaque.
void OpaqueWithoutAlpha(std::vector<uint32_t>* argb)
{
    for (uint32_t c : *argb)
        if (c >> 24)
            return;
    for (uint32_t& c : *argb)
        c |= 0xFF000000u;
}

}  // namespace

HRESULT ReadBmp(const uint8_t* p, UINT size, bool decode, ImageFile* out)
{
    BmpHeader h;
    HRESULT hr = ParseHeader(p, size, &h);
    if (FAILED(hr))
        return hr;
    SetImageInfo(&out->info, h.width, h.height, 1, HasAlpha(h) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, D3DXIFF_BMP);
    out->levels.clear();
    out->argb.clear();
    if (!decode)
        return D3D_OK;
    hr = DecodePixels(p, size, h, &out->argb);
    if (SUCCEEDED(hr) && HasAlpha(h))
        OpaqueWithoutAlpha(&out->argb);
    return hr;
}
