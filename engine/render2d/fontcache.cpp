// The font cache file format (little-endian):
//   0  CRC-32 of the pixel block        4  width W (16 bits)
//   6  height H (16 bits)                8  point size (16 bits)
//   10 style bits (32 bits)             14 pixel block, W x H bytes
//   14 + WH  CRC-32 of the glyph table  18 + WH  glyph table, 224 x 4 floats
//   3602 + WH  the key and a zero byte
#include "text.h"

#include <string.h>
#include <zlib.h>

namespace {
const uint64_t HEADER_SIZE = 14;
const uint64_t GLYPH_BYTES = Font::GLYPH_COUNT * 4 * 4;

uint32_t Read16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }

uint32_t Read32(const uint8_t* p) { return Read16(p) | Read16(p + 2) << 16; }

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

uint32_t Crc32(const void* bytes, uint64_t length) { return (uint32_t)crc32(0, (const Bytef*)bytes, (uInt)length); }
}  // namespace

uint16_t FontKeyHash(const String& key)
{
    if (key.empty())
        return 0;
    return Crc16(0xFFFF, key.c_str(), (unsigned)key.length());
}

// The glyph table is stored as the floats' bytes: it is checked and copied
// in place, so only its CRC and its length matter here.
bool ParseFontCache(const uint8_t* bytes, uint64_t length, const char* expectedKey, FontCacheImage* image)
{
    if (!bytes || length < HEADER_SIZE)
        return false;
    uint64_t width = Read16(bytes + 4), height = Read16(bytes + 6);
    uint64_t pixelBytes = width * height;
    uint64_t glyphCrcAt = HEADER_SIZE + pixelBytes;
    uint64_t keyAt = glyphCrcAt + 4 + GLYPH_BYTES;
    if (width == 0 || height == 0 || length < keyAt + 1)
        return false;
    const char* key = (const char*)bytes + keyAt;
    if (!memchr(key, 0, (size_t)(length - keyAt)))
        return false;
    if (Crc32(bytes + HEADER_SIZE, pixelBytes) != Read32(bytes))
        return false;
    if (Crc32(bytes + glyphCrcAt + 4, GLYPH_BYTES) != Read32(bytes + glyphCrcAt))
        return false;
    if (expectedKey && strcmp(key, expectedKey) != 0)
        return false;
    image->width = (int)width;
    image->height = (int)height;
    image->size = (int)(int16_t)Read16(bytes + 8);
    image->style = (int)Read32(bytes + 10);
    image->pixels = bytes + HEADER_SIZE;
    image->glyphs = bytes + glyphCrcAt + 4;
    image->key = key;
    return true;
}

std::vector<uint8_t> BuildFontCache(const FontCacheImage& image)
{
    uint64_t pixelBytes = (uint64_t)image.width * (uint64_t)image.height;
    std::vector<uint8_t> out;
    out.reserve((size_t)(HEADER_SIZE + pixelBytes + 4 + GLYPH_BYTES + strlen(image.key) + 1));
    Put32(out, Crc32(image.pixels, pixelBytes));
    Put16(out, (uint32_t)image.width);
    Put16(out, (uint32_t)image.height);
    Put16(out, (uint32_t)image.size & 0xFFFF);
    Put32(out, (uint32_t)image.style);
    out.insert(out.end(), image.pixels, image.pixels + pixelBytes);
    Put32(out, Crc32(image.glyphs, GLYPH_BYTES));
    const uint8_t* glyphs = (const uint8_t*)image.glyphs;
    out.insert(out.end(), glyphs, glyphs + GLYPH_BYTES);
    out.insert(out.end(), image.key, image.key + strlen(image.key) + 1);
    return out;
}
