// Image files through the layer onto fake textures: every supported file
// kind decodes to its pixels, formats fall back to what the device offers,
// mip chains and sizes follow D3DX's rules, damaged files are refused, and
// every path from a file to a texture keeps its exact texels.
#include <gtest/gtest.h>

#include <string.h>

#include "d3dx8.h"
#include "d3dx8_fixture.h"
#include "d3dxlocal.h"
#include "fake_d3d8.h"
#include "image_fixtures.h"
#include "jpeg.h"
#include "pixels.h"

namespace {

class ImageTest : public FakeDeviceFixture
{
protected:
    void SetUp() override
    {
        setup.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5,
                                D3DFMT_R5G6B5,   D3DFMT_DXT1,     D3DFMT_DXT3,     D3DFMT_DXT5};
        CreateDevice(64, 64);
    }
    void TearDown() override
    {
        FakeDeviceFixture::TearDown();
        EXPECT_EQ(0, fakeLiveTextures);
        EXPECT_EQ(0, fakeLiveSurfaces);
    }
    HRESULT Load(const Bytes& file, IDirect3DTexture8** out, D3DFORMAT format = D3DFMT_UNKNOWN, UINT levels = 1,
                 UINT width = D3DX_DEFAULT, D3DXIMAGE_INFO* info = nullptr)
    {
        return D3DXCreateTextureFromFileInMemoryEx(device, file.data(), (UINT)file.size(), width, D3DX_DEFAULT, levels,
                                                   0, format, D3DPOOL_MANAGED, D3DX_FILTER_POINT, D3DX_FILTER_BOX, 0,
                                                   info, nullptr, out);
    }
    // Level 0 of a fake texture as ARGB.
    std::vector<uint32_t> Pixels(IDirect3DTexture8* texture, UINT level = 0)
    {
        FakeSurface* s = static_cast<FakeTexture*>(texture)->levels[level];
        std::vector<uint32_t> out((size_t)s->m_desc.Width * s->m_desc.Height);
        PixelsToArgb(s->m_desc.Format, s->pixels.data(), s->pitch, s->m_desc.Width, s->m_desc.Height, out.data());
        return out;
    }
};

uint32_t Gradient(int x, int y)
{
    return 0xFF000000u | (uint32_t)(x * 8) << 16 | (uint32_t)(y * 8) << 8 | (uint32_t)((x + y) * 4);
}

TEST_F(ImageTest, EveryFileKindDecodesToItsPixels)
{
    struct Case
    {
        const char* what;
        Bytes file;
        D3DXIMAGE_FILEFORMAT kind;
        int tolerance;
    };
    auto alpha = [](int x, int y) { return (Gradient(x, y) & 0xFFFFFFu) | (uint32_t)(y * 16) << 24; };
    const Case cases[] = {
        {"TGA 24", MakeTga(16, 16, 24, false, Gradient), D3DXIFF_TGA, 0},
        {"TGA 32", MakeTga(16, 16, 32, false, alpha), D3DXIFF_TGA, 0},
        {"TGA 32 top-down", MakeTga(16, 16, 32, false, alpha, true), D3DXIFF_TGA, 0},
        {"TGA RLE", MakeTga(16, 16, 24, true, [](int x, int y) { return Quadrants(x, y, 16, 16); }), D3DXIFF_TGA, 0},
        {"BMP 24", MakeBmp(16, 16, 24, Gradient), D3DXIFF_BMP, 0},
        {"BMP 8", MakeBmp(16, 16, 8, [](int x, int y) { return Quadrants(x, y, 16, 16); }), D3DXIFF_BMP, 0},
        {"PNG", MakePng(16, 16, alpha), D3DXIFF_PNG, 0},
        {"DDS A8R8G8B8", MakeDdsArgb(16, 16, 1, alpha), D3DXIFF_DDS, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXIMAGE_INFO info;
        ASSERT_EQ(D3D_OK, D3DXGetImageInfoFromFileInMemory(c.file.data(), (UINT)c.file.size(), &info))
            << D3DXGetLastErrorDetail();
        EXPECT_EQ(16u, info.Width);
        EXPECT_EQ(16u, info.Height);
        EXPECT_EQ(c.kind, info.ImageFileFormat);
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(D3D_OK, Load(c.file, &texture, D3DFMT_A8R8G8B8)) << D3DXGetLastErrorDetail();
        std::vector<uint32_t> pixels = Pixels(texture);
        bool quadrants = c.file == cases[3].file || c.file == cases[5].file;
        bool hasAlpha = info.Format == D3DFMT_A8R8G8B8;
        for (int y = 0; y < 16; y += 5)
            for (int x = 0; x < 16; x += 3) {
                uint32_t want = quadrants ? Quadrants(x, y, 16, 16) : hasAlpha ? alpha(x, y) : Gradient(x, y);
                EXPECT_LE(MaxChannelDifference(want, pixels[(size_t)y * 16 + x]), c.tolerance) << x << "," << y;
            }
        texture->Release();
    }
}

TEST_F(ImageTest, DxtFilesAndCompressionRoundTripWithinTolerance)
{
    auto source = [](int x, int y) { return Quadrants(x, y, 32, 32); };
    // Compress through the layer, then read the blocks back as a DDS file.
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
        SCOPED_TRACE((int)format);
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(D3D_OK, Load(MakeTga(32, 32, 32, false, source), &texture, format, 0)) << D3DXGetLastErrorDetail();
        FakeTexture* fake = static_cast<FakeTexture*>(texture);
        ASSERT_EQ(format, fake->levels[0]->m_desc.Format);
        EXPECT_EQ(6u, texture->GetLevelCount());
        const char* fourCc = format == D3DFMT_DXT1 ? "DXT1" : format == D3DFMT_DXT3 ? "DXT3" : "DXT5";
        Bytes dds = MakeDdsHeader(32, 32, 1, fourCc, 0, 0, 0, 0, 0, 0);
        dds.insert(dds.end(), fake->levels[0]->pixels.begin(), fake->levels[0]->pixels.end());
        std::vector<uint32_t> pixels = Pixels(texture);
        texture->Release();
        for (int y = 4; y < 32; y += 8)
            for (int x = 4; x < 32; x += 8)
                EXPECT_LE(MaxChannelDifference(source(x, y), pixels[(size_t)y * 32 + x]), 8);

        D3DXIMAGE_INFO info;
        ASSERT_EQ(D3D_OK, Load(dds, &texture, D3DFMT_UNKNOWN, 1, D3DX_DEFAULT, &info)) << D3DXGetLastErrorDetail();
        EXPECT_EQ(format, info.Format);
        EXPECT_EQ(format, static_cast<FakeTexture*>(texture)->levels[0]->m_desc.Format) << "kept compressed";
        pixels = Pixels(texture);
        texture->Release();
        EXPECT_LE(MaxChannelDifference(source(20, 4), pixels[4 * 32 + 20]), 8);
    }
}

TEST_F(ImageTest, FormatsFallBackToWhatTheDeviceOffers)
{
    setup.textureFormats = {D3DFMT_A4R4G4B4, D3DFMT_R5G6B5};
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(D3D_OK, Load(MakeTga(8, 8, 32, false, Gradient), &texture, D3DFMT_DXT5));
    EXPECT_EQ(D3DFMT_A4R4G4B4, static_cast<FakeTexture*>(texture)->levels[0]->m_desc.Format);
    texture->Release();
    ASSERT_EQ(D3D_OK, Load(MakeTga(8, 8, 24, false, Gradient), &texture));
    EXPECT_EQ(D3DFMT_R5G6B5, static_cast<FakeTexture*>(texture)->levels[0]->m_desc.Format);
    texture->Release();
    setup.textureFormats = {D3DFMT_L8};
    EXPECT_EQ(D3DERR_NOTAVAILABLE, Load(MakeTga(8, 8, 32, false, Gradient), &texture));
    EXPECT_EQ(nullptr, texture);
}

TEST_F(ImageTest, SizesAndMipChainsFollowTheDevice)
{
    setup.caps.TextureCaps = D3DPTEXTURECAPS_POW2;
    setup.caps.MaxTextureWidth = 16;
    setup.caps.MaxTextureHeight = 16;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(D3D_OK, Load(MakeTga(20, 6, 24, false, Gradient), &texture, D3DFMT_X8R8G8B8, 0));
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(16u, desc.Width);
    EXPECT_EQ(8u, desc.Height);
    EXPECT_EQ(5u, texture->GetLevelCount());
    // The smallest level of a flat image keeps its colour.
    texture->Release();
    ASSERT_EQ(D3D_OK,
              Load(MakeTga(16, 16, 24, false, [](int, int) { return 0xFF336699u; }), &texture, D3DFMT_X8R8G8B8, 0));
    EXPECT_EQ(0xFF336699u, Pixels(texture, 4)[0]);
    texture->Release();
    // A DDS chain is copied level for level.
    auto level = [](int x, int y) { return 0xFF000000u | (uint32_t)(x + y); };
    ASSERT_EQ(D3D_OK, Load(MakeDdsArgb(8, 8, 4, level), &texture, D3DFMT_UNKNOWN, 0));
    EXPECT_EQ(4u, texture->GetLevelCount());
    EXPECT_EQ(level(4, 4), Pixels(texture, 2)[3]) << "level 2 (2 x 2) as written in the file";
    texture->Release();
}

const std::vector<uint32_t> RED_GREEN_BLUE = {0xFF0000, 0x00FF00, 0x0000FF};

// 4 x 3, bottom row first: four of index 1; a delta of two, one of index
// 2, end of line; end of bitmap with the top row not reached.
Bytes PackedBmp8() { return MakeBmpFile(4, 3, 8, 1, RED_GREEN_BLUE, Bytes{4, 1, 0, 0, 0, 2, 2, 0, 1, 2, 0, 0, 0, 1}); }

TEST_F(ImageTest, DamagedFilesAreRefused)
{
    Bytes tga = MakeTga(16, 16, 24, false, Gradient);
    Bytes tgaRle = MakeTga(16, 16, 24, true, Gradient);
    Bytes tgaRuns = MakeTga(16, 16, 32, true, [](int x, int y) { return Quadrants(x, y, 16, 16); });
    Bytes bmpRle = PackedBmp8();
    Bytes png = MakePng(16, 16, Gradient);
    Bytes dds = MakeDdsArgb(16, 16, 3, Gradient);
    Bytes hugeDds = MakeDdsHeader(100000, 4, 1, "DXT1", 0, 0, 0, 0, 0, 0);
    Bytes oddDds = MakeDdsHeader(16, 16, 1, nullptr, 16, 0x1234, 0, 0, 0, 0x40);
    Bytes cube = MakeDdsArgb(16, 16, 1, Gradient);
    cube[112] = 0x00;
    cube[113] = 0x02;
    const struct
    {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty text", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"TGA cut in the pixels", Bytes(tga.begin(), tga.begin() + 100)},
        {"TGA RLE cut to half", Bytes(tgaRle.begin(), tgaRle.begin() + (long)tgaRle.size() / 2)},
        {"TGA RLE cut to 20 bytes", Bytes(tgaRle.begin(), tgaRle.begin() + 20)},
        {"TGA RLE of runs cut to header", Bytes(tgaRuns.begin(), tgaRuns.begin() + 18)},
        {"TGA RLE of runs cut in a run", Bytes(tgaRuns.begin(), tgaRuns.end() - 2)},
        {"BMP RLE8 cut in a line", Bytes(bmpRle.begin(), bmpRle.end() - 4)},
        {"BMP RLE8 cut in a delta", Bytes(bmpRle.begin(), bmpRle.end() - 8)},
        {"BMP cut in its palette", Bytes(bmpRle.begin(), bmpRle.begin() + 60)},
        {"PNG cut in the data", Bytes(png.begin(), png.begin() + 60)},
        {"DDS cut in level 2", Bytes(dds.begin(), dds.end() - 4)},
        {"DDS header only", Bytes(dds.begin(), dds.begin() + 100)},
        {"DDS too wide", hugeDds},
        {"DDS unknown masks", oddDds},
        {"DDS cube map", cube},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(D3DXERR_INVALIDDATA, Load(c.file, &texture));
        EXPECT_EQ(nullptr, texture);
        EXPECT_STRNE("", D3DXGetLastErrorDetail());
        if (texture)
            texture->Release();
    }
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL, Load(Bytes(), &texture));
}

// A 3 x 2 TGA of six pixels, the colours 0xFF000001.. in the file's order,
// with the given origin bits (plain), or of the colours 7, 7, 7, 7, 8, 9 in
// a run packet that runs on into the second row and a raw packet (packed).
Bytes SmallTga(uint8_t descriptor, bool packed)
{
    Bytes b = {0, 0, (uint8_t)(packed ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, descriptor};
    const Bytes plain = {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0, 6, 0, 0};
    const Bytes runs = {0x83, 7, 0, 0, 0x01, 8, 0, 0, 9, 0, 0};
    const Bytes& pixels = packed ? runs : plain;
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Every layout a file can give its rows and pixels puts each pixel where
// the picture has it: TGA origins in all four corners, packets across a
// row's end, BMP rows top-down, packed BMP escapes and absolute runs with
// their padding, masks after a 40-byte header.
// A PNG whose chunks run past the end of the file is refused from its
// information on, before a decoder sizes a buffer by a chunk's length field
// (stb would ask for 1.5 GB for this one).
TEST_F(ImageTest, PngChunksMustLieInsideTheFile)
{
    Bytes png = MakePng(16, 16, Gradient);
    ASSERT_EQ(0, memcmp(&png[37], "IDAT", 4));
    Bytes longIdat = png, noEnd(png.begin(), png.end() - 12);
    longIdat[33] = 0x5C;
    for (const Bytes& file : {longIdat, noEnd}) {
        D3DXIMAGE_INFO info;
        EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXGetImageInfoFromFileInMemory(file.data(), (UINT)file.size(), &info));
        EXPECT_STRNE("", D3DXGetLastErrorDetail());
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(D3DXERR_INVALIDDATA, Load(file, &texture));
        EXPECT_EQ(nullptr, texture);
        if (texture)
            texture->Release();
    }
}

TEST_F(ImageTest, EveryLayoutPlacesEachPixel)
{
    const uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu;
    // 5 x 2, bottom row first: an absolute run of five indices (three
    // bytes and a pad byte), end of line; a run of five alternating 2, 1;
    // end of bitmap.
    const Bytes rle4 = {0, 5, 0x12, 0x12, 0x10, 0, 0, 0, 5, 0x21, 0, 1};
    // 2 x 2 top-down, 24-bit rows padded to 8 bytes.
    const Bytes topDown = {1, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 4, 0, 0, 0, 0};
    // 2 x 1 of 5-6-5 pixels (red, cyan), the masks where a palette would be.
    const Bytes masked = {0x00, 0xF8, 0xFF, 0x07};
    const struct
    {
        const char* what;
        Bytes file;
        std::vector<uint32_t> pixels;  // top row first
    } cases[] = {
        {"TGA bottom left", SmallTga(0x00, false), {4, 5, 6, 1, 2, 3}},
        {"TGA bottom right", SmallTga(0x10, false), {6, 5, 4, 3, 2, 1}},
        {"TGA top left", SmallTga(0x20, false), {1, 2, 3, 4, 5, 6}},
        {"TGA top right", SmallTga(0x30, false), {3, 2, 1, 6, 5, 4}},
        {"TGA RLE bottom right", SmallTga(0x10, true), {9, 8, 7, 7, 7, 7}},
        {"BMP RLE8 delta, end of bitmap", PackedBmp8(), {R, R, R, R, R, R, B, R, G, G, G, G}},
        {"BMP RLE4 absolute run", MakeBmpFile(5, 2, 4, 2, RED_GREEN_BLUE, rle4), {B, G, B, G, B, G, B, G, B, G}},
        {"BMP top-down", MakeBmpFile(2, -2, 24, 0, {}, topDown), {1, 2, 3, 4}},
        {"BMP 565 bit fields", MakeBmpFile(2, 1, 16, 3, {0xF800, 0x7E0, 0x1F}, masked), {R, 0xFF00FFFFu}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileInMemoryEx(device, c.file.data(), (UINT)c.file.size(), D3DX_DEFAULT,
                                                              D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                              D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr,
                                                              &texture))
            << D3DXGetLastErrorDetail();
        std::vector<uint32_t> want = c.pixels;
        for (uint32_t& p : want)
            p |= 0xFF000000u;
        EXPECT_EQ(want, Pixels(texture));
        texture->Release();
    }
}

TEST_F(ImageTest, SurfaceCopiesConvertAndReadRenderTargets)
{
    IDirect3DTexture8* source = nullptr;
    ASSERT_EQ(D3D_OK,
              D3DXCreateTexture(device, 8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &source));
    FakeSurface* rt = static_cast<FakeTexture*>(source)->levels[0];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint32_t c = Quadrants(x, y, 8, 8) & 0xFFFFFFu;
            memcpy(&rt->pixels[(size_t)y * rt->pitch + (size_t)x * 4], &c, 4);
        }
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(D3D_OK, device->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &target));
    IDirect3DSurface8* s = nullptr;
    IDirect3DSurface8* d = nullptr;
    source->GetSurfaceLevel(0, &s);
    target->GetSurfaceLevel(0, &d);
    ASSERT_EQ(D3D_OK, D3DXLoadSurfaceFromSurface(d, nullptr, nullptr, s, nullptr, nullptr, D3DX_FILTER_BOX, 0))
        << D3DXGetLastErrorDetail();
    std::vector<uint32_t> pixels = Pixels(target);
    EXPECT_EQ(0xFFFF0000u, pixels[0]);
    EXPECT_EQ(0xFF00FF00u, pixels[3]);
    EXPECT_EQ(0xFFFFFFFFu, pixels[15]);
    RECT outside = {0, 0, 9, 9};
    EXPECT_EQ(D3DERR_INVALIDCALL,
              D3DXLoadSurfaceFromSurface(d, nullptr, nullptr, s, nullptr, &outside, D3DX_FILTER_BOX, 0));
    s->Release();
    d->Release();
    source->Release();
    target->Release();
}

// Every channel varies, and differently at every level of the chain.
uint32_t Detailed(int x, int y)
{
    uint32_t a = 0x40u + (uint32_t)((x * 13 + y * 7) & 0xBF);
    uint32_t r = (uint32_t)(x * 16 + y) & 0xFF, g = (uint32_t)(x * y * 3) & 0xFF, b = (uint32_t)(255 - y * 12) & 0xFF;
    return a << 24 | r << 16 | g << 8 | b;
}

uint32_t Opaque(int x, int y) { return Detailed(x, y) | 0xFF000000u; }

// FNV-1a over the rows of every level (block rows for DXT), pitch padding
// left out.
uint32_t LevelsChecksum(FakeTexture* texture)
{
    uint32_t h = 2166136261u;
    for (FakeSurface* s : texture->levels) {
        D3DFORMAT f = s->m_desc.Format;
        uint64_t rowBytes = PixelRowBytes(f, s->m_desc.Width);
        for (uint32_t y = 0; y < PixelRows(f, s->m_desc.Height); ++y)
            for (uint64_t i = 0; i < rowBytes; ++i) {
                h ^= s->pixels[(size_t)y * (size_t)s->pitch + (size_t)i];
                h *= 16777619u;
            }
    }
    return h;
}

// Every way an image file becomes a texture (decoded, resized, mip-mapped,
// converted to a narrower format, block-compressed, copied from a DDS file
// or decompressed from one) keeps its exact texels: each case holds a
// checksum of all its levels' bytes, taken once from a reference run, and a
// few texels of level 0 spelt out. A faster path must give the same bytes.
TEST_F(ImageTest, EveryPathKeepsItsTexels)
{
    const Bytes tga32 = MakeTga(16, 16, 32, false, Detailed);
    const Bytes tga24 = MakeTga(16, 16, 24, false, Opaque);
    const Bytes png = MakePng(16, 16, Detailed);
    const Bytes wide = MakeTga(24, 12, 32, false, Detailed);
    const Bytes ddsChain = MakeDdsArgb(16, 16, 5, Detailed);
    const Bytes ddsTop = MakeDdsArgb(16, 16, 1, Detailed);
    Bytes dxt1 = MakeDdsHeader(8, 8, 1, "DXT1", 0, 0, 0, 0, 0, 0);
    const uint8_t blocks[] = {0x00, 0xF8, 0x1F, 0x00, 0x1B, 0xE4, 0x1B, 0xE4, 0xE0, 0x07, 0xFF,
                              0xFF, 0x55, 0xAA, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x55,
                              0xAA, 0xFF, 0x1F, 0x00, 0xE0, 0x07, 0xE4, 0x1B, 0xE4, 0x1B};
    dxt1.insert(dxt1.end(), blocks, blocks + sizeof(blocks));
    const UINT full = 0;
    struct Case
    {
        const char* what;
        const Bytes* file;
        D3DFORMAT format;  // asked for (UNKNOWN: the file's own)
        UINT levels;       // asked for
        UINT width;        // asked for
        DWORD filter, mipFilter;
        D3DCOLOR colourKey;
        D3DFORMAT made;
        UINT madeLevels;
        uint32_t checksum;
        uint32_t texels[3];  // level 0 at (0, 0), (5, 3), (last, last)
    };
    const DWORD LIN = D3DX_FILTER_LINEAR, PT = D3DX_FILTER_POINT, NONE = D3DX_FILTER_NONE, BOX = D3DX_FILTER_BOX;
    // clang-format off
    const Case cases[] = {
        {"TGA 32, own format, linear chain", &tga32, D3DFMT_UNKNOWN, full, D3DX_DEFAULT, LIN, LIN, 0, D3DFMT_A8R8G8B8, 5, 0x11e95c12, {0x400000ff, 0x56532ddb, 0x6cffa34b}},
        {"TGA 32, one level", &tga32, D3DFMT_A8R8G8B8, 1, D3DX_DEFAULT, NONE, NONE, 0, D3DFMT_A8R8G8B8, 1, 0x14164265, {0x400000ff, 0x56532ddb, 0x6cffa34b}},
        {"TGA 32, point chain", &tga32, D3DFMT_A8R8G8B8, full, D3DX_DEFAULT, PT, PT, 0, D3DFMT_A8R8G8B8, 5, 0x79a60560, {0x400000ff, 0x56532ddb, 0x6cffa34b}},
        {"TGA 32, box chain", &tga32, D3DFMT_A8R8G8B8, full, D3DX_DEFAULT, BOX, BOX, 0, D3DFMT_A8R8G8B8, 5, 0xb83d278c, {0x400000ff, 0x56532ddb, 0x6cffa34b}},
        {"TGA 24, own format", &tga24, D3DFMT_UNKNOWN, full, D3DX_DEFAULT, LIN, LIN, 0, D3DFMT_X8R8G8B8, 5, 0xb090dd3d, {0xff0000ff, 0xff532ddb, 0xffffa34b}},
        {"PNG, own format", &png, D3DFMT_UNKNOWN, full, D3DX_DEFAULT, LIN, LIN, 0, D3DFMT_A8R8G8B8, 5, 0x11e95c12, {0x400000ff, 0x56532ddb, 0x6cffa34b}},
        {"TGA 32 to A4R4G4B4", &tga32, D3DFMT_A4R4G4B4, full, D3DX_DEFAULT, LIN, LIN, 0, D3DFMT_A4R4G4B4, 5, 0x7b39212c, {0x440000ff, 0x555522dd, 0x66ffaa44}},
        {"TGA 32 to A1R5G5B5", &tga32, D3DFMT_A1R5G5B5, full, D3DX_DEFAULT, LIN, LIN, 0, D3DFMT_A1R5G5B5, 5, 0xc444fdaf, {0x000000ff, 0x005229de, 0x00ffa54a}},
        {"TGA 24 to R5G6B5", &tga24, D3DFMT_R5G6B5, full, D3DX_DEFAULT, LIN, LIN, 0, D3DFMT_R5G6B5, 5, 0x341f4b89, {0xff0000ff, 0xff522cde, 0xffffa24a}},
        {"TGA 32 to DXT1", &tga32, D3DFMT_DXT1, full, D3DX_DEFAULT, LIN, LIN, 0, D3DFMT_DXT1, 5, 0xa7d816d4, {0xff0000f7, 0xff652be1, 0xffe4a660}},
        {"TGA 32 to DXT3", &tga32, D3DFMT_DXT3, full, D3DX_DEFAULT, LIN, LIN, 0, D3DFMT_DXT3, 5, 0xd0538b3d, {0x440000f7, 0x55652be1, 0x66e4a660}},
        {"PNG to DXT5", &png, D3DFMT_DXT5, full, D3DX_DEFAULT, LIN, LIN, 0, D3DFMT_DXT5, 5, 0xa96e01d2, {0x400000f7, 0x5a652be1, 0x79e4a660}},
        {"TGA 24 x 12 capped to 16 wide", &wide, D3DFMT_A8R8G8B8, full, 16, LIN, LIN, 0, D3DFMT_A8R8G8B8, 5, 0xbdb59d2c, {0x440600ff, 0x818147db, 0x7476ed7b}},
        {"TGA 24 x 12 cut to 16 wide", &wide, D3DFMT_A8R8G8B8, 1, 16, NONE, NONE, 0, D3DFMT_A8R8G8B8, 1, 0xe4865d15, {0x400000ff, 0x56532ddb, 0x50fbef7b}},
        {"TGA 32 with a colour key", &tga32, D3DFMT_A8R8G8B8, 1, D3DX_DEFAULT, NONE, NONE, Detailed(5, 3), D3DFMT_A8R8G8B8, 1, 0x4a6d7584, {0x400000ff, 0x00000000, 0x6cffa34b}},
        {"DDS chain copied", &ddsChain, D3DFMT_UNKNOWN, full, D3DX_DEFAULT, LIN, LIN, 0, D3DFMT_A8R8G8B8, 5, 0x786dd51a, {0x400000ff, 0x56532ddb, 0x6cffa34b}},
        {"DDS level 0, chain made", &ddsTop, D3DFMT_UNKNOWN, full, D3DX_DEFAULT, LIN, LIN, 0, D3DFMT_A8R8G8B8, 5, 0x11e95c12, {0x400000ff, 0x56532ddb, 0x6cffa34b}},
        {"DDS to DXT5", &ddsChain, D3DFMT_DXT5, full, D3DX_DEFAULT, LIN, LIN, 0, D3DFMT_DXT5, 5, 0xa96e01d2, {0x400000f7, 0x5a652be1, 0x79e4a660}},
        {"DDS DXT1 kept", &dxt1, D3DFMT_UNKNOWN, 1, D3DX_DEFAULT, LIN, LIN, 0, D3DFMT_DXT1, 1, 0x54f2d8b3, {0xff5500aa, 0x00000000, 0xff0000ff}},
        {"DDS DXT1 decompressed", &dxt1, D3DFMT_A8R8G8B8, full, D3DX_DEFAULT, LIN, LIN, 0, D3DFMT_A8R8G8B8, 4, 0xeac69383, {0xff5500aa, 0x00000000, 0xff0000ff}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(D3D_OK,
                  D3DXCreateTextureFromFileInMemoryEx(device, c.file->data(), (UINT)c.file->size(), c.width,
                                                      D3DX_DEFAULT, c.levels, 0, c.format, D3DPOOL_MANAGED, c.filter,
                                                      c.mipFilter, c.colourKey, nullptr, nullptr, &texture))
            << D3DXGetLastErrorDetail();
        FakeTexture* fake = static_cast<FakeTexture*>(texture);
        FakeSurface* top = fake->levels[0];
        uint32_t w = top->m_desc.Width, h = top->m_desc.Height;
        std::vector<uint32_t> argb((size_t)w * h);
        PixelsToArgb(top->m_desc.Format, top->pixels.data(), top->pitch, w, h, argb.data());
        uint32_t texels[3] = {argb[0], argb[3 * w + 5], argb.back()};
        EXPECT_EQ(c.made, top->m_desc.Format);
        EXPECT_EQ(c.madeLevels, texture->GetLevelCount());
        EXPECT_EQ(c.checksum, LevelsChecksum(fake));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.texels[i], texels[i]) << "texel " << i;
        texture->Release();
    }
}

// A JPEG file built byte by byte: a frame of the given size and kind whose
// components are all sampled 1 x 1, a DC and an AC Huffman table of one
// 1-bit code each (a zero difference, the end of block), so that every
// block is two zero bits and a scan of zero bytes decodes as level 128;
// then, with scanBytes >= 0, one scan of that many zero bytes and EOI.
Bytes MakeZeroJpeg(int width, int height, int components, bool progressive, long scanBytes)
{
    Bytes f = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    f.insert(f.end(), 64, 1);
    uint8_t sof[] = {0xFF, (uint8_t)(progressive ? 0xC2 : 0xC0), 0, (uint8_t)(8 + 3 * components), 8,
                     (uint8_t)(height >> 8), (uint8_t)height, (uint8_t)(width >> 8), (uint8_t)width,
                     (uint8_t)components};
    f.insert(f.end(), sof, sof + sizeof(sof));
    for (int c = 1; c <= components; ++c)
        f.insert(f.end(), {(uint8_t)c, 0x11, 0});
    for (uint8_t table : {0x00, 0x10}) {
        f.insert(f.end(), {0xFF, 0xC4, 0x00, 0x14, table, 1});
        f.insert(f.end(), 15, 0);
        f.push_back(0);
    }
    if (scanBytes < 0) {
        f.insert(f.end(), {0xFF, 0xD9});
        return f;
    }
    f.insert(f.end(), {0xFF, 0xDA, 0, (uint8_t)(6 + 2 * components), (uint8_t)components});
    for (int c = 1; c <= components; ++c)
        f.insert(f.end(), {(uint8_t)c, 0x00});
    f.insert(f.end(), {0, (uint8_t)(progressive ? 0 : 63), 0});
    f.insert(f.end(), (size_t)scanBytes, 0);
    f.insert(f.end(), {0xFF, 0xD9});
    return f;
}

// Counts the rows the decoder asks for, and keeps the last band (of a small
// picture, all of it).
struct CountedRows
{
    std::vector<uint32_t> argb;
    uint32_t width = 0, asked = 0;
};

uint32_t* CountRows(void* context, uint32_t first, uint32_t count)
{
    CountedRows* rows = static_cast<CountedRows*>(context);
    rows->asked += count;
    rows->argb.resize((size_t)(first + count) * rows->width);
    return rows->argb.data() + (size_t)first * rows->width;
}

// A file that claims a large picture is refused having asked for no more
// picture memory than its data covered: none for a frame without a scan or
// a progressive one whose coefficients pass the decoder's bound, a few
// bands for a 16384 x 16384 baseline picture whose 1 MiB of scan data
// stops after 10,000 bytes (19 of its 2048 block rows).
TEST(JpegDecoder, RefusedPicturesCostOnlyTheRowsTheirDataCovers)
{
    struct Case
    {
        const char* what;
        Bytes file;
        bool ok;
        const char* cause;
        uint32_t mostRows;
    };
    const Case cases[] = {
        {"64 x 64, whole", MakeZeroJpeg(64, 64, 1, false, 16), true, "", 64},
        {"17-byte frame without a scan", MakeZeroJpeg(16384, 16384, 1, false, -1), false, "missing SOS marker", 0},
        {"16384 x 16384, cut", MakeZeroJpeg(16384, 16384, 1, false, 10000), false, "premature end of data segment",
         160},
        {"16384 x 16384 progressive colour", MakeZeroJpeg(16384, 16384, 3, true, 10000), false,
         "needs more than 512 MiB", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountedRows rows;
        rows.width = c.ok ? 64 : 16384;
        JpegHeader header;
        char reason[JPEG_REASON_BYTES];
        EXPECT_EQ(c.ok ? 1 : 0, JpegDecode(c.file.data(), c.file.size(), 16384, &header, CountRows, &rows, reason));
        EXPECT_NE(nullptr, strstr(reason, c.cause)) << reason;
        EXPECT_LE(rows.asked, c.mostRows);
        if (c.ok) {
            EXPECT_EQ(64u, rows.asked);
            ASSERT_EQ(64u * 64u, rows.argb.size());
            for (uint32_t pixel : rows.argb)
                ASSERT_EQ(0xFF808080u, pixel);
        }
    }
}

}  // namespace
