// Pictures that an image tool wrote, through the layer onto fake textures:
// tool_pictures_test.sh makes them with Debian's ImageMagick into the
// folder named by BRINE_D3DX8_PICTURES, with cases.txt listing them:
//   load FILE WIDTH HEIGHT RGBA TOLERANCE   the tool's own reading of FILE
//                                           as R, G, B, A bytes, rows top first
//   refuse FILE                             a copy cut short
//   hostile FILE CAUSE...                   a file made to hurt a decoder,
//                                           refused with CAUSE in the detail
//   claim FILE                              a packed copy whose header claims
//                                           16384 x 16384 pixels, refused at
//                                           no more memory than its data's
// Without the variable (the plain run of the test program) both cases are
// skipped.
#include <gtest/gtest.h>

#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "d3dx8.h"
#include "d3dx8_fixture.h"
#include "fake_d3d8.h"
#include "pixels.h"
#include "tempfolder.h"

namespace {

struct PictureCase
{
    std::string verb, file, rgba, cause;
    uint32_t width = 0, height = 0;
    int tolerance = 0;
};

// Texels that differ from the tool's pixels: their count and the first few.
std::string Differences(const std::vector<uint32_t>& got, const std::string& rgba, const PictureCase& c, int* count)
{
    std::ostringstream out;
    *count = 0;
    for (uint32_t i = 0; i < c.width * c.height; ++i) {
        const uint8_t* p = (const uint8_t*)rgba.data() + 4 * (size_t)i;
        uint32_t want = (uint32_t)p[3] << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
        if (MaxChannelDifference(got[i], want) <= c.tolerance)
            continue;
        if (++*count <= 4)
            out << " (" << i % c.width << "," << i / c.width << "): 0x" << std::hex << got[i] << " not 0x" << want
                << std::dec;
    }
    return out.str();
}

class ToolPictures : public FakeDeviceFixture
{
protected:
    void SetUp() override
    {
        const char* folder = getenv("BRINE_D3DX8_PICTURES");
        if (!folder || !*folder)
            GTEST_SKIP() << "BRINE_D3DX8_PICTURES not set (tool_pictures_test.sh sets it)";
        m_folder = std::string(folder) + "\\";
        std::string list;
        ASSERT_TRUE(ReadWholeFile(m_folder + "cases.txt", list)) << m_folder << "cases.txt";
        std::istringstream lines(list);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            PictureCase c;
            words >> c.verb >> c.file;
            if (c.verb == "load")
                words >> c.width >> c.height >> c.rgba >> c.tolerance;
            if (c.verb == "hostile")
                std::getline(words >> std::ws, c.cause);
            ASSERT_TRUE((c.verb == "load" && words && c.width) || c.verb == "refuse" || c.verb == "claim" ||
                        (c.verb == "hostile" && !c.cause.empty()))
                << "cases.txt: " << line;
            m_cases.push_back(c);
        }
        CreateDevice(64, 64);
    }
    void TearDown() override
    {
        if (device)
            FakeDeviceFixture::TearDown();
    }
    std::string Read(const std::string& file)
    {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(m_folder + file, bytes)) << file;
        return bytes;
    }
    HRESULT Load(const std::string& bytes, IDirect3DTexture8** texture)
    {
        return D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), (UINT)bytes.size(), D3DX_DEFAULT, D3DX_DEFAULT,
                                                   1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                   D3DX_FILTER_NONE, 0, nullptr, nullptr, texture);
    }
    // The texture of the file holds the tool's pixels.
    void CheckPixels(const PictureCase& c)
    {
        std::string file = Read(c.file), rgba = Read(c.rgba);
        ASSERT_EQ((size_t)c.width * c.height * 4, rgba.size());
        D3DXIMAGE_INFO info;
        ASSERT_EQ(D3D_OK, D3DXGetImageInfoFromFileInMemory(file.data(), (UINT)file.size(), &info))
            << D3DXGetLastErrorDetail();
        EXPECT_EQ(c.width, info.Width);
        EXPECT_EQ(c.height, info.Height);
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(D3D_OK, Load(file, &texture)) << D3DXGetLastErrorDetail();
        FakeSurface* top = static_cast<FakeTexture*>(texture)->levels[0];
        std::vector<uint32_t> got((size_t)c.width * c.height);
        bool sized = c.width == top->m_desc.Width && c.height == top->m_desc.Height;
        if (sized)
            PixelsToArgb(top->m_desc.Format, top->pixels.data(), top->pitch, c.width, c.height, got.data());
        texture->Release();
        ASSERT_TRUE(sized) << top->m_desc.Width << " x " << top->m_desc.Height;
        int count = 0;
        std::string first = Differences(got, rgba, c, &count);
        EXPECT_EQ(0, count) << "texels unlike the tool's:" << first;
    }
    // The cases of one verb, each under its file's name; at least fewest.
    template <typename Check>
    void ForEachCase(const char* verb, int fewest, Check check)
    {
        int count = 0;
        for (const PictureCase& c : m_cases) {
            if (c.verb != verb)
                continue;
            SCOPED_TRACE(c.file);
            check(c);
            ++count;
        }
        EXPECT_GE(count, fewest) << "cases.txt lists too few " << verb << " cases";
    }
    std::string m_folder;
    std::vector<PictureCase> m_cases;
};

TEST_F(ToolPictures, EveryFileGivesTheToolsPixels)
{
    ForEachCase("load", 20, [this](const PictureCase& c) { CheckPixels(c); });
}

TEST_F(ToolPictures, CutCopiesAreRefused)
{
    ForEachCase("refuse", 40, [this](const PictureCase& c) {
        std::string file = Read(c.file);
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(D3DXERR_INVALIDDATA, Load(file, &texture));
        EXPECT_EQ(nullptr, texture);
        EXPECT_STRNE("", D3DXGetLastErrorDetail());
        if (texture)
            texture->Release();
    });
}

// Neither the information nor the texture: each is refused with the cause,
// before a texture exists.
TEST_F(ToolPictures, HostileFilesAreRefusedWithTheirCause)
{
    ForEachCase("hostile", 3, [this](const PictureCase& c) {
        std::string file = Read(c.file);
        D3DXIMAGE_INFO info;
        EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXGetImageInfoFromFileInMemory(file.data(), (UINT)file.size(), &info));
        EXPECT_NE(nullptr, strstr(D3DXGetLastErrorDetail(), c.cause.c_str())) << D3DXGetLastErrorDetail();
        // The texture is tried only when the information was refused: a
        // decoder that takes the 16384 x 16384 frame makes all of it.
        if (HasFailure())
            return;
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(D3DXERR_INVALIDDATA, Load(file, &texture));
        EXPECT_EQ(nullptr, texture);
        EXPECT_NE(nullptr, strstr(D3DXGetLastErrorDetail(), c.cause.c_str())) << D3DXGetLastErrorDetail();
        if (texture)
            texture->Release();
    });
}

TEST_F(ToolPictures, CopiesClaimingAHugePictureCostOnlyTheirData)
{
    ForEachCase("claim", 8, [this](const PictureCase& c) {
        std::string file = Read(c.file);
        IDirect3DTexture8* texture = nullptr;
        HRESULT hr = D3D_OK;
        uint64_t grown = PeakGrowthOver([&] { hr = Load(file, &texture); });
        EXPECT_EQ(D3DXERR_INVALIDDATA, hr);
        EXPECT_EQ(nullptr, texture);
        EXPECT_NE(nullptr, strstr(D3DXGetLastErrorDetail(), "packed pixel data ends")) << D3DXGetLastErrorDetail();
        EXPECT_LE(grown, REFUSAL_BYTES) << "the peak working set grew by " << (grown >> 20) << " MiB";
        if (texture)
            texture->Release();
    });
}

}  // namespace
