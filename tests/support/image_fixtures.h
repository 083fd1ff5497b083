// Image files made in memory for tests of the texture path: uncompressed
// and RLE TGA, 24-bit and 8-bit BMP or any BMP spelt out, DDS in the
// formats the D3DX layer reads. Pixels are given as 0xAARRGGBB; TempFolder
// (tempfolder.h) gives the folder to write them into.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;
typedef std::function<uint32_t(int x, int y)> PixelSource;

// bits 24 or 32; rle: run-length packets (type 10). Rows bottom-up unless
// topDown.
Bytes MakeTga(int width, int height, int bits, bool rle, const PixelSource& pixel, bool topDown = false);
// bits 24 (BGR rows padded to 4 bytes) or 8 (a 256-entry palette of the
// distinct colours met, at most 256). Rows bottom-up.
Bytes MakeBmp(int width, int height, int bits, const PixelSource& pixel);
// A BMP with a 40-byte header of these fields (a negative height stores
// the rows top first), a palette of 0x00RRGGBB entries and the pixel data
// as given: for packed data and layouts a test spells out byte by byte.
Bytes MakeBmpFile(int width, int height, int bits, uint32_t compression, const std::vector<uint32_t>& palette,
                  const Bytes& data);
// An uncompressed PNG (stored deflate blocks), RGBA.
Bytes MakePng(int width, int height, const PixelSource& pixel);
// A DDS file: fourCc "DXT1"/"DXT3"/"DXT5" with the block data given, or a
// masked RGB format (bits, masks, alpha mask, flags) with the level bytes
// given; levels: the mip count written in the header (1 = no chain).
Bytes MakeDdsHeader(int width, int height, int levels, const char* fourCc, int bits, uint32_t r, uint32_t g, uint32_t b,
                    uint32_t a, uint32_t pixelFlags);
// A 32-bit A8R8G8B8 DDS with a full or given mip chain, each level made by
// pixel(x, y) at that level's size.
Bytes MakeDdsArgb(int width, int height, int levels, const PixelSource& pixel);

bool WriteFileBytes(const std::string& name, const Bytes& bytes);
bool WriteFileText(const std::string& name, const std::string& text);

// A test pattern: four flat quadrants (red, green, blue, white) with alpha
// ff, so that scaling and block compression keep their centres.
uint32_t Quadrants(int x, int y, int width, int height);
