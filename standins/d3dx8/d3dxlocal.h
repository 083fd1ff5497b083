// Private declarations shared by the files of the D3DX 8 layer.
#pragma once

#include "d3dx8.h"

#include <stdint.h>

#include <vector>

// Largest width or height the layer decodes or creates.
const uint32_t MAX_IMAGE_DIMENSION = 16384;

// Records the cause of a failure for D3DXGetLastErrorDetail and returns hr.
HRESULT FailDetail(HRESULT hr, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ClearDetail();

// One mip level of a DDS file, pointing into the file's bytes.
struct ImageLevel
{
    uint32_t width;
    uint32_t height;
    const uint8_t* data;
    int64_t pitch;
};

// A decoded image file: stb images as ARGB level 0, DDS as its levels in the
// file's own format.
struct ImageFile
{
    D3DXIMAGE_INFO info;
    std::vector<uint32_t> argb;
    std::vector<ImageLevel> levels;
};

// The DDS reader: true and the levels when data is a DDS file of a format
// the layer reads whose every level lies inside the data.
bool IsDdsFile(const void* data, UINT size);
HRESULT ReadDds(const void* data, UINT size, ImageFile* out);

// Information only (no pixel decoding) or the whole image.
HRESULT ReadImageInfo(const void* data, UINT size, D3DXIMAGE_INFO* info);
HRESULT DecodeImage(const void* data, UINT size, ImageFile* out);

// Resizes an ARGB image with a D3DX filter code (NONE copies the overlap
// and leaves the rest transparent black).
void ResizeArgb(const uint32_t* source, uint32_t sw, uint32_t sh, uint32_t* destination, uint32_t dw, uint32_t dh,
                DWORD filter);
