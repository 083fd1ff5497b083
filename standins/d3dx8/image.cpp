// Image files in memory: DDS through the reader of dds.cpp, BMP, TGA, PNG
// and JPEG through stb_image; and ARGB resizing through stb_image_resize.
#include "d3dxlocal.h"
#include "pixels.h"

#include <limits.h>
#include <string.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_MAX_DIMENSIONS 16384
#include <stb_image.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

namespace {

D3DXIMAGE_FILEFORMAT FileFormatOf(const uint8_t* p, UINT size)
{
    if (size >= 2 && p[0] == 'B' && p[1] == 'M')
        return D3DXIFF_BMP;
    if (size >= 8 && memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0)
        return D3DXIFF_PNG;
    if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return D3DXIFF_JPG;
    return D3DXIFF_TGA;
}

D3DFORMAT FormatOfComponents(int components)
{
    switch (components) {
    case 1: return D3DFMT_L8;
    case 2: return D3DFMT_A8L8;
    case 3: return D3DFMT_X8R8G8B8;
    default: return D3DFMT_A8R8G8B8;
    }
}

uint32_t Le32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// stb_image reads past the end of uncompressed TGA and BMP pixel data as
// zeros; such files are refused here. Compressed data runs dry inside stb.
HRESULT CheckUncompressedSize(const uint8_t* p, UINT size, D3DXIMAGE_FILEFORMAT kind, uint32_t w, uint32_t h)
{
    uint64_t need = 0;
    if (kind == D3DXIFF_TGA && size >= 18 && (p[2] == 1 || p[2] == 2 || p[2] == 3)) {
        uint64_t mapBytes = p[1] ? (uint64_t)(p[5] | p[6] << 8) * ((p[7] + 7) / 8) : 0;
        need = 18 + (uint64_t)p[0] + mapBytes + (uint64_t)w * h * ((p[16] + 7) / 8);
    } else if (kind == D3DXIFF_BMP && size >= 54 && Le32(p + 30) == 0) {
        uint32_t bits = (uint32_t)(p[28] | p[29] << 8);
        uint64_t row = (((uint64_t)w * bits + 31) / 32) * 4;
        need = (uint64_t)Le32(p + 10) + row * h;
    }
    if (need > size)
        return FailDetail(D3DXERR_INVALIDDATA, "image: pixel data needs %llu bytes, the file has %u",
                          (unsigned long long)need, size);
    return D3D_OK;
}

HRESULT StbInfo(const uint8_t* p, UINT size, D3DXIMAGE_INFO* info)
{
    if (size > (UINT)INT_MAX)
        return FailDetail(D3DXERR_INVALIDDATA, "image: file too large (%u bytes)", size);
    int w = 0, h = 0, components = 0;
    if (!stbi_info_from_memory(p, (int)size, &w, &h, &components))
        return FailDetail(D3DXERR_INVALIDDATA, "image: not a readable BMP, TGA, PNG, JPEG or DDS file (%s)",
                          stbi_failure_reason() ? stbi_failure_reason() : "unknown");
    if (w <= 0 || h <= 0 || (uint32_t)w > MAX_IMAGE_DIMENSION || (uint32_t)h > MAX_IMAGE_DIMENSION)
        return FailDetail(D3DXERR_INVALIDDATA, "image: bad size %d x %d", w, h);
    memset(info, 0, sizeof(*info));
    info->Width = (UINT)w;
    info->Height = (UINT)h;
    info->Depth = 1;
    info->MipLevels = 1;
    info->Format = FormatOfComponents(components);
    info->ResourceType = D3DRTYPE_TEXTURE;
    info->ImageFileFormat = FileFormatOf(p, size);
    return CheckUncompressedSize(p, size, info->ImageFileFormat, (uint32_t)w, (uint32_t)h);
}

}  // namespace

HRESULT ReadImageInfo(const void* data, UINT size, D3DXIMAGE_INFO* info)
{
    if (!data || !size || !info)
        return FailDetail(D3DERR_INVALIDCALL, "image: no data");
    if (IsDdsFile(data, size)) {
        ImageFile file;
        HRESULT hr = ReadDds(data, size, &file);
        if (SUCCEEDED(hr))
            *info = file.info;
        return hr;
    }
    return StbInfo((const uint8_t*)data, size, info);
}

HRESULT DecodeImage(const void* data, UINT size, ImageFile* out)
{
    if (!data || !size || !out)
        return FailDetail(D3DERR_INVALIDCALL, "image: no data");
    if (IsDdsFile(data, size))
        return ReadDds(data, size, out);
    const uint8_t* p = (const uint8_t*)data;
    HRESULT hr = StbInfo(p, size, &out->info);
    if (FAILED(hr))
        return hr;
    int w = 0, h = 0, components = 0;
    stbi_uc* rgba = stbi_load_from_memory(p, (int)size, &w, &h, &components, 4);
    if (!rgba)
        return FailDetail(D3DXERR_INVALIDDATA, "image: decoding failed (%s)",
                          stbi_failure_reason() ? stbi_failure_reason() : "unknown");
    if ((UINT)w != out->info.Width || (UINT)h != out->info.Height) {
        stbi_image_free(rgba);
        return FailDetail(D3DXERR_INVALIDDATA, "image: decoded size differs from the header");
    }
    // R, G, B, A bytes are the word 0xAABBGGRR: swapping red and blue
    // makes ARGB in one pass over the words.
    size_t count = (size_t)w * (size_t)h;
    const uint32_t* words = reinterpret_cast<const uint32_t*>(rgba);
    out->argb.assign(words, words + count);
    for (uint32_t& c : out->argb)
        c = (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
    stbi_image_free(rgba);
    out->levels.clear();
    return D3D_OK;
}

void ResizeArgb(const uint32_t* source, uint32_t sw, uint32_t sh, uint32_t* destination, uint32_t dw, uint32_t dh,
                DWORD filter)
{
    filter &= 0xFF;
    if (sw == dw && sh == dh) {
        memcpy(destination, source, (size_t)sw * sh * 4);
        return;
    }
    if (filter == D3DX_FILTER_NONE) {
        for (uint32_t y = 0; y < dh; ++y)
            for (uint32_t x = 0; x < dw; ++x)
                destination[(size_t)y * dw + x] = (x < sw && y < sh) ? source[(size_t)y * sw + x] : 0;
        return;
    }
    if (filter == D3DX_FILTER_POINT) {
        for (uint32_t y = 0; y < dh; ++y) {
            uint32_t sy = (uint32_t)(((uint64_t)y * 2 + 1) * sh / (2 * (uint64_t)dh));
            for (uint32_t x = 0; x < dw; ++x) {
                uint32_t sx = (uint32_t)(((uint64_t)x * 2 + 1) * sw / (2 * (uint64_t)dw));
                destination[(size_t)y * dw + x] = source[(size_t)sy * sw + sx];
            }
        }
        return;
    }
    stbir_filter f = filter == D3DX_FILTER_BOX ? STBIR_FILTER_BOX : STBIR_FILTER_TRIANGLE;
    stbir_resize_uint8_generic((const unsigned char*)source, (int)sw, (int)sh, (int)sw * 4, (unsigned char*)destination,
                               (int)dw, (int)dh, (int)dw * 4, 4, 3, 0, STBIR_EDGE_CLAMP, f, STBIR_COLORSPACE_LINEAR,
                               nullptr);
}
