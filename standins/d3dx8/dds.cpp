// The DDS reader: a 128-byte header (the magic "DDS " and a 124-byte
// surface description) followed by the mip levels, largest first. Cube
// maps and volumes are not read.
#include "d3dxlocal.h"
#include "pixels.h"

#include <string.h>

namespace {

// The header's flag bits that the reader looks at: the description flags
// (DDSD_), the pixel-format flags (DDPF_) and the second caps word (DDSCAPS2_).
enum : uint32_t
{
    DDSD_MIPMAPCOUNT = 0x20000,
    DDPF_ALPHAPIXELS = 0x1,
    DDPF_ALPHA = 0x2,
    DDPF_FOURCC = 0x4,
    DDPF_RGB = 0x40,
    DDPF_LUMINANCE = 0x20000,
    DDSCAPS2_CUBEMAP = 0x200,
    DDSCAPS2_VOLUME = 0x200000,
};

const uint32_t HEADER_SIZE = 128;

// Reads the four characters as a little-endian word, just as the header field is read, so "DXT1"
// gives 0x31545844 and the two compare directly.
uint32_t FourCc(const char* s) { return Le32((const uint8_t*)s); }

struct MaskFormat
{
    uint32_t bits, r, g, b, a;
    D3DFORMAT format;
};

// Needs an exact match of bit count and all four masks. A layout missing from the table, such as
// 32 bits with red and blue swapped, gives D3DFMT_UNKNOWN, which ReadDds refuses.
D3DFORMAT RgbFormat(uint32_t flags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    static const MaskFormat table[] = {
        {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, D3DFMT_A8R8G8B8},
        {32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
        {24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_R8G8B8},
        {16, 0xF800, 0x7E0, 0x1F, 0, D3DFMT_R5G6B5},
        {16, 0x7C00, 0x3E0, 0x1F, 0x8000, D3DFMT_A1R5G5B5},
        {16, 0x7C00, 0x3E0, 0x1F, 0, D3DFMT_X1R5G5B5},
        {16, 0xF00, 0xF0, 0xF, 0xF000, D3DFMT_A4R4G4B4},
        {16, 0xF00, 0xF0, 0xF, 0, D3DFMT_X4R4G4B4},
    };
    // The alpha mask counts only with its flag: masks 7C00, 3E0, 1F and 8000 without the flag give
    // X1R5G5B5, not A1R5G5B5.
    if (!(flags & DDPF_ALPHAPIXELS))
        a = 0;
    for (const MaskFormat& m : table)
        if (m.bits == bits && m.r == r && m.g == g && m.b == b && m.a == a)
            return m.format;
    return D3DFMT_UNKNOWN;
}

// pf is the 32-byte pixel-format block at byte 76 of the file; ReadDds has made sure of the whole
// header before it calls this.
D3DFORMAT PixelFormat(const uint8_t* pf)
{
    uint32_t flags = Le32(pf + 4), fourCc = Le32(pf + 8), bits = Le32(pf + 12);
    uint32_t r = Le32(pf + 16), g = Le32(pf + 20), b = Le32(pf + 24), a = Le32(pf + 28);
    // A four-character code takes precedence over the masks, and an unknown one ends here instead
    // of falling through to them.
    if (flags & DDPF_FOURCC) {
        static const char* const names[] = {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5"};
        static const D3DFORMAT formats[] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};
        for (int i = 0; i < 5; ++i)
            if (fourCc == FourCc(names[i]))
                return formats[i];
        return D3DFMT_UNKNOWN;
    }
    if (flags & DDPF_RGB)
        return RgbFormat(flags, bits, r, g, b, a);
    if ((flags & DDPF_LUMINANCE) && bits == 8 && r == 0xFF)
        return D3DFMT_L8;
    if ((flags & DDPF_LUMINANCE) && (flags & DDPF_ALPHAPIXELS) && bits == 16 && r == 0xFF && a == 0xFF00)
        return D3DFMT_A8L8;
    if ((flags & DDPF_ALPHA) && bits == 8 && a == 0xFF)
        return D3DFMT_A8;
    return D3DFMT_UNKNOWN;
}

}  // namespace

bool IsDdsFile(const void* data, UINT size) { return data && size >= 4 && memcmp(data, "DDS ", 4) == 0; }

HRESULT ReadDds(const void* data, UINT size, ImageFile* out)
{
    const uint8_t* p = (const uint8_t*)data;
    // Every fixed offset read below lies within these 128 bytes.
    if (!IsDdsFile(data, size) || size < HEADER_SIZE)
        return FailDetail(D3DXERR_INVALIDDATA, "DDS: header truncated (%u bytes)", size);
    // The description's size excludes the magic, hence 124 and not 128.
    if (Le32(p + 4) != 124 || Le32(p + 76) != 32)
        return FailDetail(D3DXERR_INVALIDDATA, "DDS: bad header sizes");
    uint32_t flags = Le32(p + 8), height = Le32(p + 12), width = Le32(p + 16);
    uint32_t mips = (flags & DDSD_MIPMAPCOUNT) ? Le32(p + 28) : 1;
    if (Le32(p + 112) & (DDSCAPS2_CUBEMAP | DDSCAPS2_VOLUME))
        return FailDetail(D3DXERR_INVALIDDATA, "DDS: cube maps and volumes are not read");
    if (width == 0 || height == 0 || width > MAX_IMAGE_DIMENSION || height > MAX_IMAGE_DIMENSION)
        return FailDetail(D3DXERR_INVALIDDATA, "DDS: bad size %u x %u", width, height);
    D3DFORMAT format = PixelFormat(p + 76);
    if (format == D3DFMT_UNKNOWN)
        return FailDetail(D3DXERR_INVALIDDATA, "DDS: pixel format not read");
    // The length of a full chain down to 1 x 1: 256 x 64 gives 9. The size limit above keeps it to
    // 15, so the shifts stay well under 32.
    uint32_t chain = 1;
    while ((width >> chain) || (height >> chain))
        ++chain;
    // A count of 0 still means the one main level, and a count beyond the full chain is cut to it,
    // which also bounds the loop below.
    if (mips == 0)
        mips = 1;
    if (mips > chain)
        mips = chain;
    out->levels.clear();
    out->argb.clear();
    uint64_t offset = HEADER_SIZE;
    for (uint32_t i = 0; i < mips; ++i) {
        // A side that would reach 0 stays 1: level 2 of an 8 x 2 picture is 2 x 1.
        uint32_t w = width >> i ? width >> i : 1, h = height >> i ? height >> i : 1;
        // The row size is worked out from format and width; the header's own pitch field is not
        // consulted.
        uint64_t pitch = PixelRowBytes(format, w);
        uint64_t bytes = pitch * PixelRows(format, h);
        if (offset + bytes > size)
            return FailDetail(D3DXERR_INVALIDDATA, "DDS: level %u needs %llu bytes at %llu, the file has %u", i,
                              (unsigned long long)bytes, (unsigned long long)offset, size);
        // The level points into data and copies nothing, so the file's bytes must outlive out.
        // When a later level fails, the earlier ones remain in the list.
        out->levels.push_back(ImageLevel{w, h, p + offset, (int64_t)pitch});
        offset += bytes;
    }
    SetImageInfo(&out->info, width, height, mips, format, D3DXIFF_DDS);
    return D3D_OK;
}
