// Pixel formats of the layer: sizes, and conversion of rows of pixels to
// and from 32-bit ARGB (0xAARRGGBB, B G R A in memory).
#pragma once

#include <d3d8.h>
#include <stdint.h>

#include <vector>

// True for the formats the layer reads and writes.
bool PixelFormatKnown(D3DFORMAT format);
bool PixelFormatIsDxt(D3DFORMAT format);
bool PixelFormatHasAlpha(D3DFORMAT format);
// Bytes of one pixel (0 for block formats).
int PixelBytes(D3DFORMAT format);
// Bytes of one 4 x 4 block (0 for other formats).
int PixelBlockBytes(D3DFORMAT format);
// Bytes of one row (of blocks for DXT) and number of rows, in 64 bits.
uint64_t PixelRowBytes(D3DFORMAT format, uint32_t width);
uint32_t PixelRows(D3DFORMAT format, uint32_t height);

// Reads width x height pixels at pitch into out (width x height ARGB, rows
// packed). For DXT, rows are block rows. False for an unknown format.
bool PixelsToArgb(D3DFORMAT format, const uint8_t* source, int64_t pitch, uint32_t width, uint32_t height,
                  uint32_t* out);
// Writes width x height ARGB pixels into destination at pitch.
bool PixelsFromArgb(D3DFORMAT format, const uint32_t* source, uint32_t width, uint32_t height, uint8_t* destination,
                    int64_t pitch);

// One pixel of a 16-bit or 32-bit format from ARGB (the top bits of each
// channel), and back (channels expanded to 8 bits, alpha 255 where the
// format has none).
uint32_t PackArgb(D3DFORMAT format, uint32_t argb);
uint32_t UnpackArgb(D3DFORMAT format, uint32_t value);
