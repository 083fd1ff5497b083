// The TGA reader: colour-mapped, true-colour and grey pictures (image types
// 1, 2 and 3), plain or run-length packed (9, 10 and 11), with the origin
// in any corner. The ID field is stepped over, as is a colour map of a
// picture that does not use it; the TGA 2.0 footer is not read. 32-bit
// pixels keep their alpha byte; a 16-bit pixel's top bit is alpha only when
// the image descriptor gives the pixels an alpha bit.
#include "d3dxlocal.h"
#include "pixels.h"

#include <stddef.h>

namespace {

const uint32_t HEADER_BYTES = 18;
// The image descriptor: alpha bits per pixel, and the origin's corner.
const uint8_t DESCRIPTOR_ALPHA_BITS = 0x0F;
const uint8_t ORIGIN_RIGHT = 0x10;
const uint8_t ORIGIN_TOP = 0x20;
// A packed picture's image type is the plain one plus 8; a packet's first
// byte holds the run flag and the pixel count minus one.
const uint8_t PACKED_TYPE = 8;
const uint8_t RUN_PACKET = 0x80;
const uint8_t PACKET_COUNT = 0x7F;

enum PictureKind : uint32_t
{
    MAPPED = 1,
    TRUE_COLOUR = 2,
    GREY = 3,
};

struct TgaHeader
{
    uint32_t width, height;
    uint32_t kind;
    bool packed;
    uint32_t pixelBits, pixelBytes;  // of the values in the pixel data (indices for MAPPED)
    uint32_t mapFirst, mapLength, mapBits;
    uint64_t mapOffset, dataOffset;
    bool alpha16;
    uint8_t descriptor;
};

bool PixelBitsRead(uint32_t kind, uint32_t bits)
{
    switch (kind) {
    case MAPPED: return bits == 8 || bits == 16;
    case GREY: return bits == 8 || bits == 16;
    default: return bits == 15 || bits == 16 || bits == 24 || bits == 32;
    }
}

HRESULT ParseHeader(const uint8_t* p, UINT size, TgaHeader* h)
{
    if (size < HEADER_BYTES)
        return FailDetail(D3DXERR_INVALIDDATA, "image: not BMP, PNG, JPEG or DDS, and too short for TGA (%u bytes)",
                          size);
    uint32_t mapType = p[1], type = p[2];
    h->packed = type > PACKED_TYPE;
    h->kind = h->packed ? type - PACKED_TYPE : type;
    if (mapType > 1 || h->kind < MAPPED || h->kind > GREY)
        return FailDetail(D3DXERR_INVALIDDATA,
                          "image: not BMP, PNG, JPEG or DDS, and not TGA (colour map type %u, image type %u)", mapType,
                          type);
    h->mapFirst = Le16(p + 3);
    h->mapLength = mapType ? Le16(p + 5) : 0;
    h->mapBits = p[7];
    h->width = Le16(p + 12);
    h->height = Le16(p + 14);
    h->pixelBits = p[16];
    h->pixelBytes = (h->pixelBits + 7) / 8;
    h->descriptor = p[17];
    h->alpha16 = (h->descriptor & DESCRIPTOR_ALPHA_BITS) != 0;
    if (!PixelBitsRead(h->kind, h->pixelBits))
        return FailDetail(D3DXERR_INVALIDDATA, "TGA: %u bits per pixel in image type %u not read", h->pixelBits, type);
    if (h->kind == MAPPED && (h->mapLength == 0 || !PixelBitsRead(TRUE_COLOUR, h->mapBits)))
        return FailDetail(D3DXERR_INVALIDDATA, "TGA: colour map of %u entries of %u bits not read", h->mapLength,
                          h->mapBits);
    if (h->width == 0 || h->height == 0 || h->width > MAX_IMAGE_DIMENSION || h->height > MAX_IMAGE_DIMENSION)
        return FailDetail(D3DXERR_INVALIDDATA, "TGA: bad size %u x %u", h->width, h->height);
    h->mapOffset = HEADER_BYTES + (uint64_t)p[0];
    h->dataOffset = h->mapOffset + (uint64_t)h->mapLength * ((h->mapBits + 7) / 8);
    uint64_t need = h->dataOffset;
    if (!h->packed)
        need += (uint64_t)h->width * h->height * h->pixelBytes;
    if (need > size)
        return FailDetail(D3DXERR_INVALIDDATA, "TGA: %s needs %llu bytes, the file has %u",
                          h->packed ? "colour map" : "pixel data", (unsigned long long)need, size);
    return D3D_OK;
}

// The format of the pixels' colours: those of the map for a mapped picture.
D3DFORMAT FormatOf(const TgaHeader& h)
{
    if (h.kind == GREY)
        return h.pixelBits == 8 ? D3DFMT_L8 : D3DFMT_A8L8;
    uint32_t bits = h.kind == MAPPED ? h.mapBits : h.pixelBits;
    if (bits == 32 || (bits == 16 && h.alpha16))
        return D3DFMT_A8R8G8B8;
    return D3DFMT_X8R8G8B8;
}

// The pixel format of one colour value of the file (a pixel or a map
// entry): the values are little-endian words of those formats.
D3DFORMAT ValueFormat(uint32_t bits, bool grey, bool alpha16)
{
    if (grey)
        return bits == 16 ? D3DFMT_A8L8 : D3DFMT_L8;
    switch (bits) {
    case 32: return D3DFMT_A8R8G8B8;
    case 24: return D3DFMT_R8G8B8;
    default: return bits == 16 && alpha16 ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
    }
}

// One colour value of the file as ARGB.
uint32_t ColourOf(const uint8_t* v, uint32_t bits, bool grey, bool alpha16)
{
    return UnpackArgb(ValueFormat(bits, grey, alpha16), ReadLe(v, (int)(bits + 7) / 8));
}

// Turns the values of the pixel data into colours, through the colour map
// of a mapped picture; an index outside the map gives opaque black.
class Colours
{
public:
    Colours(const uint8_t* p, const TgaHeader& h) : m_header(h)
    {
        if (h.kind != MAPPED)
            return;
        m_map.assign((size_t)1 << h.pixelBits, 0xFF000000u);
        uint32_t entryBytes = (h.mapBits + 7) / 8;
        for (uint32_t i = 0; i < h.mapLength && h.mapFirst + i < m_map.size(); ++i)
            m_map[h.mapFirst + i] = ColourOf(p + h.mapOffset + (uint64_t)i * entryBytes, h.mapBits, false, h.alpha16);
    }
    uint32_t Of(const uint8_t* v) const
    {
        if (m_header.kind == MAPPED)
            return m_map[m_header.pixelBits == 8 ? v[0] : Le16(v)];
        return ColourOf(v, m_header.pixelBits, m_header.kind == GREY, m_header.alpha16);
    }

private:
    const TgaHeader& m_header;
    std::vector<uint32_t> m_map;
};

// Places the pixels, given in the file's order (rows from the origin's
// side, each row from the origin's end), into a picture stored top row
// first, left to right.
class Placer
{
public:
    Placer(const TgaHeader& h, uint32_t* out)
        : m_out(out), m_width(h.width), m_height(h.height), m_top((h.descriptor & ORIGIN_TOP) != 0),
          m_right((h.descriptor & ORIGIN_RIGHT) != 0)
    {
    }
    void Put(uint32_t colour)
    {
        uint32_t y = m_top ? m_row : m_height - 1 - m_row;
        uint32_t x = m_right ? m_width - 1 - m_column : m_column;
        m_out[(size_t)y * m_width + x] = colour;
        if (++m_column == m_width) {
            m_column = 0;
            ++m_row;
        }
    }

private:
    uint32_t* m_out;
    uint32_t m_width, m_height;
    bool m_top, m_right;
    uint32_t m_row = 0, m_column = 0;
};

// Packets may run on from one row into the next. Gives the number of
// pixels the data covers: fewer than the picture has when the data ends
// early. Without a placer nothing is decoded or written, and a packet
// costs the same whatever its length: the pass that checks the data
// before the picture is made.
uint64_t UnpackPixels(const uint8_t* p, UINT size, const TgaHeader& h, const Colours* colours, Placer* placer)
{
    uint64_t total = (uint64_t)h.width * h.height, done = 0;
    ByteReader in(p, h.dataOffset, size);
    while (done < total) {
        uint8_t packet = 0;
        if (!in.Byte(&packet))
            return done;
        uint64_t count = (packet & PACKET_COUNT) + 1u;
        if (count > total - done)
            count = total - done;
        // A run packet holds one value for its pixels, a raw one a value
        // for each; a raw packet cut short still covers the values it has.
        bool run = (packet & RUN_PACKET) != 0;
        uint64_t values = run ? 1 : count;
        uint64_t held = in.Left() / h.pixelBytes;
        const uint8_t* value = nullptr;
        if (held < values || !in.Take(values * h.pixelBytes, &value))
            return done + (run ? 0 : held);
        if (placer)
            for (uint64_t i = 0; i < count; ++i)
                placer->Put(colours->Of(run ? value : value + i * h.pixelBytes));
        done += count;
    }
    return done;
}

}  // namespace

HRESULT ReadTga(const uint8_t* p, UINT size, bool decode, ImageFile* out)
{
    TgaHeader h;
    HRESULT hr = ParseHeader(p, size, &h);
    if (FAILED(hr))
        return hr;
    SetImageInfo(&out->info, h.width, h.height, 1, FormatOf(h), D3DXIFF_TGA);
    out->levels.clear();
    out->argb.clear();
    if (!decode)
        return D3D_OK;
    uint64_t total = (uint64_t)h.width * h.height;
    // Packed data is walked once before the picture is made, so that data
    // which ends early costs no more than the file.
    uint64_t covered = h.packed ? UnpackPixels(p, size, h, nullptr, nullptr) : total;
    if (covered < total)
        return FailDetail(D3DXERR_INVALIDDATA, "TGA: packed pixel data ends after %llu of %llu pixels",
                          (unsigned long long)covered, (unsigned long long)total);
    out->argb.assign((size_t)total, 0);
    Colours colours(p, h);
    Placer placer(h, out->argb.data());
    if (h.packed) {
        UnpackPixels(p, size, h, &colours, &placer);
        return D3D_OK;
    }
    for (uint64_t i = 0; i < total; ++i)
        placer.Put(colours.Of(p + h.dataOffset + i * h.pixelBytes));
    return D3D_OK;
}
