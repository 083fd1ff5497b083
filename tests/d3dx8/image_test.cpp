// Image files through the layer onto fake textures: every supported file
// kind decodes to its pixels, formats fall back to what the device offers,
// mip chains and sizes follow D3DX's rules, and damaged files are refused.
#include <gtest/gtest.h>

#include <string.h>

#include "d3dx8.h"
#include "d3dxlocal.h"
#include "fake_d3d8.h"
#include "image_fixtures.h"
#include "pixels.h"

namespace {

class ImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setup.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5,
                                D3DFMT_R5G6B5,   D3DFMT_DXT1,     D3DFMT_DXT3,     D3DFMT_DXT5};
        d3d = new FakeD3D8(&setup);
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        IDirect3DDevice8* created = nullptr;
        ASSERT_EQ(D3D_OK, d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &created));
        device = static_cast<FakeDevice*>(created);
    }
    void TearDown() override
    {
        device->Release();
        d3d->Release();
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

    FakeSetup setup;
    FakeD3D8* d3d = nullptr;
    FakeDevice* device = nullptr;
};

int MaxChannelDifference(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int s = 0; s < 32; s += 8) {
        int d = abs((int)((a >> s) & 0xFF) - (int)((b >> s) & 0xFF));
        worst = d > worst ? d : worst;
    }
    return worst;
}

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

TEST_F(ImageTest, DamagedFilesAreRefused)
{
    Bytes tga = MakeTga(16, 16, 24, false, Gradient);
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
    }
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL, Load(Bytes(), &texture));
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

}  // namespace
