// Image files in memory: DDS through the reader of dds.cpp, BMP and TGA
// through those of bmp.cpp and tga.cpp, PNG through stb_image, JPEG through
// libjpeg-turbo (jpeg.c); and ARGB resizing through stb_image_resize.
#include "d3dxlocal.h"
#include "jpeg.h"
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
#define STBI_ONLY_PNG
// Equals MAX_IMAGE_DIMENSION; change both together, or stb refuses sizes that the layer accepts.
#define STBI_MAX_DIMENSIONS 16384
#include <stb_image.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

namespace {

// TGA files have no signature: what is none of the others is read as TGA.
D3DXIMAGE_FILEFORMAT FileFormatOf(const uint8_t* p, UINT size)
{
    // Each test checks the size before it touches the bytes, so data too short for a signature
    // falls through to TGA.
    if (size >= 2 && p[0] == 'B' && p[1] == 'M')
        return D3DXIFF_BMP;
    if (size >= 8 && memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0)
        return D3DXIFF_PNG;
    if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return D3DXIFF_JPG;
    return D3DXIFF_TGA;
}

// Describes the file's channels for the image information only; decoded pixels are 32-bit ARGB
// whatever this returns.
D3DFORMAT FormatOfComponents(int components)
{
    switch (components) {
    case 1: return D3DFMT_L8;
    case 2: return D3DFMT_A8L8;
    case 3: return D3DFMT_X8R8G8B8;
    default: return D3DFMT_A8R8G8B8;
    }
}

const char* StbReason() { return stbi_failure_reason() ? stbi_failure_reason() : "unknown"; }

// stb sizes its buffer for the compressed data by the IDAT chunks' length
// fields before it reads them, so a file of a few hundred bytes could make
// it ask for up to 2 GiB: every chunk up to IEND must lie inside the file
// first.
HRESULT CheckPngChunks(const uint8_t* p, UINT size)
{
    const uint64_t signature = 8, frame = 12;  // length, type, CRC
    // The loop condition guarantees that size - at - frame below cannot wrap. A first chunk with
    // 13 bytes of data puts the next one at 8 + 12 + 13 = 33.
    for (uint64_t at = signature; at + frame <= size;) {
        // PNG lengths are big-endian, so Le32 does not fit here.
        uint64_t length = (uint64_t)p[at] << 24 | (uint64_t)p[at + 1] << 16 | (uint64_t)p[at + 2] << 8 | p[at + 3];
        if (length > size - at - frame)
            return FailDetail(D3DXERR_INVALIDDATA, "PNG: the chunk at byte %llu claims %llu bytes, past the end",
                              (unsigned long long)at, (unsigned long long)length);
        if (memcmp(p + at + 4, "IEND", 4) == 0)
            return D3D_OK;
        at += frame + length;
    }
    // Also the result for a file too short to hold one chunk after the signature.
    return FailDetail(D3DXERR_INVALIDDATA, "PNG: no IEND chunk");
}

// PNG: stb refuses data that ends early.
HRESULT ReadPng(const uint8_t* p, UINT size, bool decode, ImageFile* out)
{
    // stb takes the length as an int, and a larger size would turn negative in the cast.
    if (size > (UINT)INT_MAX)
        return FailDetail(D3DXERR_INVALIDDATA, "PNG: file too large (%u bytes)", size);
    HRESULT chunks = CheckPngChunks(p, size);
    if (FAILED(chunks))
        return chunks;
    int w = 0, h = 0, components = 0;
    // Reads only the header, so the size is checked before any pixels are allocated.
    if (!stbi_info_from_memory(p, (int)size, &w, &h, &components))
        return FailDetail(D3DXERR_INVALIDDATA, "PNG: not readable (%s)", StbReason());
    if (w <= 0 || h <= 0 || (uint32_t)w > MAX_IMAGE_DIMENSION || (uint32_t)h > MAX_IMAGE_DIMENSION)
        return FailDetail(D3DXERR_INVALIDDATA, "PNG: bad size %d x %d", w, h);
    SetImageInfo(&out->info, (uint32_t)w, (uint32_t)h, 1, FormatOfComponents(components), D3DXIFF_PNG);
    out->levels.clear();
    out->argb.clear();
    if (!decode)
        return D3D_OK;
    // The 4 asks for RGBA whatever the file holds; components still receives the file's own count.
    stbi_uc* rgba = stbi_load_from_memory(p, (int)size, &w, &h, &components, 4);
    if (!rgba)
        return FailDetail(D3DXERR_INVALIDDATA, "PNG: decoding failed (%s)", StbReason());
    // Callers size their work by info, so argb must match it exactly.
    if ((UINT)w != out->info.Width || (UINT)h != out->info.Height) {
        stbi_image_free(rgba);
        return FailDetail(D3DXERR_INVALIDDATA, "PNG: decoded size differs from the header");
    }
    // R, G, B, A bytes are the word 0xAABBGGRR: swapping red and blue
    // makes ARGB in one pass over the words.
    size_t count = (size_t)w * (size_t)h;
    const uint32_t* words = reinterpret_cast<const uint32_t*>(rgba);
    out->argb.assign(words, words + count);
    // Bytes 11 22 33 44 are the word 0x44332211 and become 0x44112233; alpha and green stay in
    // place.
    for (uint32_t& c : out->argb)
        c = (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
    stbi_image_free(rgba);
    return D3D_OK;
}

// The JPEG decoder's rows go to the end of the picture, which grows with
// them: a file that fails half-way has cost only the rows it reached.
struct JpegRows
{
    std::vector<uint32_t>* argb;
    uint32_t width;
};

// Gives the decoder room for count rows from row first on. Growing may move the vector, so a
// pointer from an earlier call is no longer valid after the next one.
uint32_t* GrowJpegRows(void* context, uint32_t first, uint32_t count) noexcept
{
    JpegRows* rows = static_cast<JpegRows*>(context);
    // The decoder that calls back is C code, which no exception may cross; a failed allocation is
    // reported as null instead.
    try {
        rows->argb->resize(((size_t)first + count) * rows->width);
    } catch (...) {
        return nullptr;
    }
    return rows->argb->data() + (size_t)first * rows->width;
}

HRESULT ReadJpeg(const uint8_t* p, UINT size, bool decode, ImageFile* out)
{
    out->levels.clear();
    out->argb.clear();
    char reason[JPEG_REASON_BYTES];
    JpegHeader header;
    // Without a row callback this pass yields the header alone, which is all that an information
    // request needs.
    if (!JpegDecode(p, size, MAX_IMAGE_DIMENSION, &header, nullptr, nullptr, reason))
        return FailDetail(D3DXERR_INVALIDDATA, "JPEG: %s", reason);
    SetImageInfo(&out->info, header.width, header.height, 1, header.grey ? D3DFMT_L8 : D3DFMT_X8R8G8B8, D3DXIFF_JPG);
    if (!decode)
        return D3D_OK;
    JpegRows rows = {&out->argb, header.width};
    JpegHeader decoded;
    bool ok = JpegDecode(p, size, MAX_IMAGE_DIMENSION, &decoded, GrowJpegRows, &rows, reason) != 0;
    // The vector's size tells how many rows were asked for, so a decode that reports success with
    // too few or too many is still refused.
    if (ok && out->argb.size() == (size_t)header.width * header.height)
        return D3D_OK;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<uint32_t>().swap(out->argb);
    if (!ok)
        return FailDetail(D3DXERR_INVALIDDATA, "JPEG: %s", reason);
    return FailDetail(D3DXERR_INVALIDDATA, "JPEG: decoded size differs from the header");
}

HRESULT ReadImage(const void* data, UINT size, bool decode, ImageFile* out)
{
    if (!data || !size)
        return FailDetail(D3DERR_INVALIDCALL, "image: no data");
    // There is no decode flag for DDS: its levels are only pointers into data, so an information
    // request makes the same checks as a full read. It must come before FileFormatOf, which does
    // not know DDS and would answer TGA.
    if (IsDdsFile(data, size))
        return ReadDds(data, size, out);
    const uint8_t* p = (const uint8_t*)data;
    D3DXIMAGE_FILEFORMAT kind = FileFormatOf(p, size);
    switch (kind) {
    case D3DXIFF_BMP: return ReadBmp(p, size, decode, out);
    case D3DXIFF_TGA: return ReadTga(p, size, decode, out);
    case D3DXIFF_PNG: return ReadPng(p, size, decode, out);
    // Only JPEG is left, since FileFormatOf returns one of four kinds.
    default: return ReadJpeg(p, size, decode, out);
    }
}

}  // namespace

void SetImageInfo(D3DXIMAGE_INFO* info, uint32_t width, uint32_t height, uint32_t mipLevels, D3DFORMAT format,
                  D3DXIMAGE_FILEFORMAT kind)
{
    memset(info, 0, sizeof(*info));
    info->Width = width;
    info->Height = height;
    info->Depth = 1;
    info->MipLevels = mipLevels;
    info->Format = format;
    info->ResourceType = D3DRTYPE_TEXTURE;
    info->ImageFileFormat = kind;
}

// info is written only on success; after a failure it keeps what the caller had in it.
HRESULT ReadImageInfo(const void* data, UINT size, D3DXIMAGE_INFO* info)
{
    if (!info)
        return FailDetail(D3DERR_INVALIDCALL, "image: no data");
    ImageFile file;
    HRESULT hr = ReadImage(data, size, false, &file);
    if (SUCCEEDED(hr))
        *info = file.info;
    return hr;
}

HRESULT DecodeImage(const void* data, UINT size, ImageFile* out)
{
    if (!out)
        return FailDetail(D3DERR_INVALIDCALL, "image: no data");
    return ReadImage(data, size, true, out);
}

void ResizeArgb(const uint32_t* source, uint32_t sw, uint32_t sh, uint32_t* destination, uint32_t dw, uint32_t dh,
                DWORD filter)
{
    // The filter code is in the low byte; the modifier flags above it, such as mirroring and
    // dithering, are dropped.
    filter &= 0xFF;
    // With equal sizes every filter is a plain copy. The two buffers must not overlap.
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
            // Samples at the centre of each destination pixel: from 4 rows to 2, rows 0 and 1 take
            // source rows 1 and 3. As 2y + 1 is less than 2dh, the result stays below sh, and
            // 64-bit arithmetic keeps the product from overflowing.
            uint32_t sy = (uint32_t)(((uint64_t)y * 2 + 1) * sh / (2 * (uint64_t)dh));
            for (uint32_t x = 0; x < dw; ++x) {
                uint32_t sx = (uint32_t)(((uint64_t)x * 2 + 1) * sw / (2 * (uint64_t)dw));
                destination[(size_t)y * dw + x] = source[(size_t)sy * sw + sx];
            }
        }
        return;
    }
    // Codes other than box, linear among them, use the triangle filter.
    stbir_filter f = filter == D3DX_FILTER_BOX ? STBIR_FILTER_BOX : STBIR_FILTER_TRIANGLE;
    // Four channels with alpha at index 3, because an ARGB word lies in memory as B, G, R, A.
    // Flags of 0 tell stb that the colours are not premultiplied, so it weights them by alpha and
    // transparent pixels do not bleed into their neighbours. The linear colour space means that
    // values are filtered as stored, without sRGB conversion.
    stbir_resize_uint8_generic((const unsigned char*)source, (int)sw, (int)sh, (int)sw * 4, (unsigned char*)destination,
                               (int)dw, (int)dh, (int)dw * 4, 4, 3, 0, STBIR_EDGE_CLAMP, f, STBIR_COLORSPACE_LINEAR,
                               nullptr);
}
