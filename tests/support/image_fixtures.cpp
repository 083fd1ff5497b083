// Image fixtures written from code.
#include "image_fixtures.h"

#include <stdio.h>
#include <string.h>

#include <map>

namespace {

// Low byte first: 0x1234 becomes 34 12. Bits above the lower 16 are dropped.
void Put16(Bytes& b, uint32_t v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// High byte first, the order of PNG lengths and checksums: 13 becomes 00 00 00 0D.
void PutBe32(Bytes& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back((uint8_t)(v >> s));
}

// Stores 0xAARRGGBB as blue, green, red and, at 32 bits, alpha: 0xFF102030 becomes 30 20 10 FF.
void PutPixel(Bytes& b, uint32_t c, int bits)
{
    b.push_back((uint8_t)c);
    b.push_back((uint8_t)(c >> 8));
    b.push_back((uint8_t)(c >> 16));
    if (bits == 32)
        b.push_back((uint8_t)(c >> 24));
}

uint32_t Crc32(const uint8_t* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // The bracket is all ones when the low bit of c is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void PngChunk(Bytes& out, const char* type, const Bytes& data)
{
    // The length counts the data alone, while the CRC covers type and data together, hence the
    // joined body.
    PutBe32(out, (uint32_t)data.size());
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBe32(out, Crc32(body.data(), body.size()));
}

}  // namespace

uint32_t Quadrants(int x, int y, int width, int height)
{
    // Halves round down: at width 5 columns 0 and 1 are left, 2 to 4 right. A 1 x 1 image is
    // therefore white.
    bool right = x >= width / 2, bottom = y >= height / 2;
    if (!right && !bottom)
        return 0xFFFF0000u;
    if (right && !bottom)
        return 0xFF00FF00u;
    if (!right && bottom)
        return 0xFF0000FFu;
    return 0xFFFFFFFFu;
}

Bytes MakeTga(int width, int height, int bits, bool rle, const PixelSource& pixel, bool topDown)
{
    Bytes b(18, 0);
    b[2] = rle ? 10 : 2;
    b[12] = (uint8_t)width;
    b[13] = (uint8_t)(width >> 8);
    b[14] = (uint8_t)height;
    b[15] = (uint8_t)(height >> 8);
    b[16] = (uint8_t)bits;
    // The low bits give the alpha depth; 0x20 says that the first stored row is the top one and
    // must agree with the row order below.
    b[17] = (uint8_t)((bits == 32 ? 8 : 0) | (topDown ? 0x20 : 0));
    for (int row = 0; row < height; ++row) {
        int y = topDown ? row : height - 1 - row;
        int x = 0;
        while (x < width) {
            if (!rle) {
                PutPixel(b, pixel(x, y), bits);
                ++x;
                continue;
            }
            // Runs of equal pixels (within the row, at most 128).
            uint32_t c = pixel(x, y);
            int n = 1;
            // The whole 32-bit value is compared, so even at 24 bits a change in alpha alone ends
            // a run.
            while (x + n < width && n < 128 && pixel(x + n, y) == c)
                ++n;
            if (n > 1) {
                // Bit 7 marks a run, the low seven bits hold its length less one: 300 equal pixels
                // in a row give the packet bytes FF, FF and AB (128, 128 and 44 pixels).
                b.push_back((uint8_t)(0x80 | (n - 1)));
                PutPixel(b, c, bits);
            } else {
                b.push_back(0);
                PutPixel(b, c, bits);
            }
            x += n;
        }
    }
    return b;
}

Bytes MakeBmpFile(int width, int height, int bits, uint32_t compression, const std::vector<uint32_t>& palette,
                  const Bytes& data)
{
    // The pixel data follows both headers and the palette: 54 without a palette, 1078 with 256
    // entries.
    uint32_t offset = 14 + 40 + 4 * (uint32_t)palette.size();
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, offset + (uint32_t)data.size());
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, (uint32_t)width);
    // The cast keeps the sign in two's complement: -2 is stored as FFFFFFFE.
    Put32(b, (uint32_t)height);
    Put16(b, 1);
    Put16(b, (uint32_t)bits);
    Put32(b, compression);
    Put32(b, (uint32_t)data.size());
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, (uint32_t)palette.size());
    Put32(b, 0);
    for (uint32_t c : palette)
        Put32(b, c);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes MakeBmp(int width, int height, int bits, const PixelSource& pixel)
{
    // Rounds the row up to a multiple of 4 bytes: 3 pixels at 24 bits take 9 bytes, stored as 12.
    int rowBytes = ((width * bits / 8) + 3) & ~3;
    std::map<uint32_t, int> palette;
    std::vector<uint32_t> colours;
    if (bits == 8)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t c = pixel(x, y) & 0xFFFFFF;
                // Colours get their index in the order met, top row first. Once 256 are taken, a
                // further colour gets no entry, and the lookup below yields index 0 for it.
                if (!palette.count(c) && colours.size() < 256) {
                    palette[c] = (int)colours.size();
                    colours.push_back(c);
                }
            }
    if (bits == 8)
        colours.resize(256, 0);
    Bytes rows;
    for (int y = height - 1; y >= 0; --y) {
        size_t start = rows.size();
        for (int x = 0; x < width; ++x) {
            if (bits == 8)
                rows.push_back((uint8_t)palette[pixel(x, y) & 0xFFFFFF]);
            else
                PutPixel(rows, pixel(x, y), 24);
        }
        while (rows.size() - start < (size_t)rowBytes)
            rows.push_back(0);
    }
    return MakeBmpFile(width, height, bits, 0, colours, rows);
}

Bytes MakePng(int width, int height, const PixelSource& pixel)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutBe32(header, (uint32_t)width);
    PutBe32(header, (uint32_t)height);
    // Eight bits per channel, colour type 6 (RGBA), then default compression, default filtering
    // and no interlace.
    header.push_back(8);
    header.push_back(6);
    header.push_back(0);
    header.push_back(0);
    header.push_back(0);
    PngChunk(out, "IHDR", header);
    Bytes raw;
    for (int y = 0; y < height; ++y) {
        // Each row starts with its filter type; 0 means the bytes are stored unchanged.
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            uint32_t c = pixel(x, y);
            raw.push_back((uint8_t)(c >> 16));
            raw.push_back((uint8_t)(c >> 8));
            raw.push_back((uint8_t)c);
            raw.push_back((uint8_t)(c >> 24));
        }
    }
    // zlib stream of stored blocks, then the Adler-32 of the raw data.
    Bytes z = {0x78, 0x01};
    size_t pos = 0;
    do {
        // A stored block holds at most 65535 bytes. A 128 x 128 image has 128 * 513 = 65664 raw
        // bytes, so it takes blocks of 65535 and 129. The do loop writes one final block even when
        // raw is empty.
        size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        z.push_back(pos + n == raw.size() ? 1 : 0);
        Put16(z, (uint32_t)n);
        // The length is repeated as its ones' complement, which a decoder checks.
        Put16(z, (uint32_t)(~n & 0xFFFF));
        z.insert(z.end(), raw.begin() + (long)pos, raw.begin() + (long)(pos + n));
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b2 = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b2 = (b2 + a) % 65521;
    }
    PutBe32(z, b2 << 16 | a);
    PngChunk(out, "IDAT", z);
    PngChunk(out, "IEND", Bytes());
    return out;
}

Bytes MakeDdsHeader(int width, int height, int levels, const char* fourCc, int bits, uint32_t r, uint32_t g, uint32_t b,
                    uint32_t a, uint32_t pixelFlags)
{
    Bytes h = {'D', 'D', 'S', ' '};
    Put32(h, 124);
    // The mip count flag here and the mip flags in the caps near the end are set only for more
    // than one level, so both places agree.
    Put32(h, 0x1007 | (levels > 1 ? 0x20000u : 0));
    Put32(h, (uint32_t)height);
    Put32(h, (uint32_t)width);
    Put32(h, 0);
    Put32(h, 0);
    Put32(h, (uint32_t)levels);
    for (int i = 0; i < 11; ++i)
        Put32(h, 0);
    Put32(h, 32);
    // With a fourCc, which must have at least four characters, bits, the masks and pixelFlags are
    // ignored. Both branches write seven fields, keeping the header at 128 bytes with the magic.
    if (fourCc) {
        Put32(h, 0x4);
        h.insert(h.end(), fourCc, fourCc + 4);
        for (int i = 0; i < 5; ++i)
            Put32(h, 0);
    } else {
        Put32(h, pixelFlags);
        Put32(h, 0);
        Put32(h, (uint32_t)bits);
        Put32(h, r);
        Put32(h, g);
        Put32(h, b);
        Put32(h, a);
    }
    Put32(h, 0x1000 | (levels > 1 ? 0x400008u : 0));
    for (int i = 0; i < 4; ++i)
        Put32(h, 0);
    return h;
}

Bytes MakeDdsArgb(int width, int height, int levels, const PixelSource& pixel)
{
    Bytes f = MakeDdsHeader(width, height, levels, nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 0x41);
    for (int l = 0; l < levels; ++l) {
        // A side never falls below 1: an 8 x 2 image has levels 8 x 2, 4 x 1, 2 x 1 and 1 x 1.
        int w = width >> l ? width >> l : 1, h = height >> l ? height >> l : 1;
        // Smaller levels sample the full-size pattern: at width 8, column 1 of the 4-wide level
        // reads x = 2.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Put32(f, pixel(x * width / w, y * height / h));
    }
    return f;
}

bool WriteFileBytes(const std::string& name, const Bytes& bytes)
{
    FILE* f = fopen(name.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its result also
    // reports buffered bytes that could not be written.
    return fclose(f) == 0 && ok;
}

bool WriteFileText(const std::string& name, const std::string& text)
{
    return WriteFileBytes(name, Bytes(text.begin(), text.end()));
}
