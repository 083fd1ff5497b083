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

// The BMP and TGA readers. With decode false only the header is read, and
// the size of uncompressed pixel data checked against the file; with it
// true the picture becomes out->argb, top row first, and compressed data
// that ends before the picture does is refused too.
HRESULT ReadBmp(const uint8_t* p, UINT size, bool decode, ImageFile* out);
HRESULT ReadTga(const uint8_t* p, UINT size, bool decode, ImageFile* out);

// Fills the information of a one-face texture file.
void SetImageInfo(D3DXIMAGE_INFO* info, uint32_t width, uint32_t height, uint32_t mipLevels, D3DFORMAT format,
                  D3DXIMAGE_FILEFORMAT kind);

// Little-endian fields of file headers.
inline uint32_t Le16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
inline uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
// A little-endian value of 1 to 4 bytes (a pixel or a colour map entry).
inline uint32_t ReadLe(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= (uint32_t)p[i] << (8 * i);
    return v;
}

// Reads bytes of a compressed stream in order, never past its end: every
// call that would read beyond it returns false and reads nothing.
class ByteReader
{
public:
    ByteReader(const uint8_t* data, uint64_t begin, uint64_t end)
        : m_data(data), m_at(begin < end ? begin : end), m_end(end)
    {
    }
    bool Byte(uint8_t* out)
    {
        if (m_at >= m_end)
            return false;
        *out = m_data[m_at++];
        return true;
    }
    // out = the next n bytes, which the reader then steps over.
    bool Take(uint64_t n, const uint8_t** out)
    {
        if (n > m_end - m_at)
            return false;
        *out = m_data + m_at;
        m_at += n;
        return true;
    }
    uint64_t Offset() const { return m_at; }
    // The bytes not yet read.
    uint64_t Left() const { return m_end - m_at; }

private:
    const uint8_t* m_data;
    uint64_t m_at;
    uint64_t m_end;
};

// Information only (no pixel decoding) or the whole image.
HRESULT ReadImageInfo(const void* data, UINT size, D3DXIMAGE_INFO* info);
HRESULT DecodeImage(const void* data, UINT size, ImageFile* out);

// Resizes an ARGB image with a D3DX filter code (NONE copies the overlap
// and leaves the rest transparent black).
void ResizeArgb(const uint32_t* source, uint32_t sw, uint32_t sh, uint32_t* destination, uint32_t dw, uint32_t dh,
                DWORD filter);
