// Files whose headers claim a picture far larger than their data covers:
// each is refused with its cause, and the refusal must not first cost the
// memory of the picture claimed: the process's peak working set may not
// grow by more than a bound over the call. A large picture that little
// packed data covers still loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d3dx8.h"
#include "d3dx8_fixture.h"
#include "fake_d3d8.h"
#include "image_fixtures.h"
#include "pixels.h"

namespace {

const int HUGE_SIDE = 16384;

// An 18-byte TGA header: no ID, no colour map, 24-bit pixels.
Bytes TgaHeader(int width, int height, uint8_t type)
{
    Bytes b(18, 0);
    b[2] = type;
    b[12] = (uint8_t)width;
    b[13] = (uint8_t)(width >> 8);
    b[14] = (uint8_t)height;
    b[15] = (uint8_t)(height >> 8);
    b[16] = 24;
    return b;
}

Bytes Joined(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

const std::vector<uint32_t> FOUR_COLOURS = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

class ClaimedSize : public FakeDeviceFixture
{
protected:
    void SetUp() override { CreateDevice(64, 64); }
    HRESULT Load(const Bytes& file, IDirect3DTexture8** texture)
    {
        return D3DXCreateTextureFromFileInMemoryEx(device, file.data(), (UINT)file.size(), D3DX_DEFAULT, D3DX_DEFAULT,
                                                   1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                   D3DX_FILTER_NONE, 0, nullptr, nullptr, texture);
    }
};

TEST_F(ClaimedSize, TheMeasureSeesABlockTouched)
{
    ASSERT_NE(0u, PeakWorkingSet()) << "GetProcessMemoryInfo failed: " << GetLastError();
    const size_t bytes = 64u << 20;
    uint64_t grown = PeakGrowthOver([bytes] {
        std::vector<uint8_t> block(bytes, 1);
        volatile uint8_t touched = block[bytes / 2];
        (void)touched;
    });
    EXPECT_GE(grown, bytes - (8u << 20));
    EXPECT_LE(grown, bytes + (8u << 20));
}

TEST_F(ClaimedSize, ARefusedFileCostsNoMoreThanItsData)
{
    // Packed BMP data: one run of 255 pixels (RLE4: of two alternating
    // indices), then nothing, or deltas down the picture, then nothing.
    const Bytes run8 = {255, 1}, run4 = {255, 0x12}, deltas = {255, 1, 0, 2, 0, 255, 0, 2, 0, 255};
    const Bytes tgaRun = {0xFF, 1, 2, 3};
    Bytes dds = MakeDdsHeader(HUGE_SIDE, HUGE_SIDE, 1, "DXT1", 0, 0, 0, 0, 0, 0);
    dds.resize(dds.size() + 4096, 0);
    const struct
    {
        const char* what;
        Bytes file;
        const char* cause;
    } cases[] = {
        {"TGA RLE, a packet byte and no value", Joined(TgaHeader(HUGE_SIDE, HUGE_SIDE, 10), {0x80, 0}),
         "TGA: packed pixel data ends after 0 of 268435456 pixels"},
        {"TGA RLE, one run packet", Joined(TgaHeader(HUGE_SIDE, HUGE_SIDE, 10), tgaRun),
         "TGA: packed pixel data ends after 128 of 268435456 pixels"},
        {"TGA RLE, a raw packet cut short", Joined(TgaHeader(HUGE_SIDE, HUGE_SIDE, 10), {0x7F, 1, 2, 3, 4, 5, 6, 7}),
         "TGA: packed pixel data ends after 2 of 268435456 pixels"},
        {"TGA plain, 20 bytes", Joined(TgaHeader(HUGE_SIDE, HUGE_SIDE, 2), {1, 2}),
         "TGA: pixel data needs 805306386 bytes, the file has 20"},
        {"BMP RLE8, 72 bytes", MakeBmpFile(HUGE_SIDE, HUGE_SIDE, 8, 1, FOUR_COLOURS, run8),
         "BMP: packed pixel data ends before the bitmap does (72 bytes)"},
        {"BMP RLE4, 72 bytes", MakeBmpFile(HUGE_SIDE, HUGE_SIDE, 4, 2, FOUR_COLOURS, run4),
         "BMP: packed pixel data ends before the bitmap does (72 bytes)"},
        {"BMP RLE8, deltas down the picture", MakeBmpFile(HUGE_SIDE, HUGE_SIDE, 8, 1, FOUR_COLOURS, deltas),
         "BMP: packed pixel data ends before the bitmap does (80 bytes)"},
        {"BMP plain 8-bit", MakeBmpFile(HUGE_SIDE, HUGE_SIDE, 8, 0, FOUR_COLOURS, run8),
         "BMP: pixel data needs 268435526 bytes, the file has 72"},
        {"DDS DXT1, 4 KiB of blocks", dds, "DDS: level 0 needs 134217728 bytes at 128, the file has 4224"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IDirect3DTexture8* texture = nullptr;
        HRESULT hr = D3D_OK;
        uint64_t grown = PeakGrowthOver([&] { hr = Load(c.file, &texture); });
        EXPECT_EQ(D3DXERR_INVALIDDATA, hr);
        EXPECT_EQ(nullptr, texture);
        EXPECT_STREQ(c.cause, D3DXGetLastErrorDetail());
        EXPECT_LE(grown, REFUSAL_BYTES) << "the peak working set grew by " << (grown >> 20) << " MiB";
        if (texture)
            texture->Release();
    }
}

// Three colours in bands of 256 rows, shifted by one colour every 1024
// columns: what the large pictures below hold.
uint32_t Band(uint32_t x, uint32_t y)
{
    static const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    return colours[(y / 256 + x / 1024) % 3];
}

// The same as BI_RLE8 with a three-entry palette: runs of at most 255,
// each row ended by an end-of-line escape, the last by the end of bitmap.
Bytes PackedBands(int side)
{
    Bytes data;
    for (int fileRow = 0; fileRow < side; ++fileRow) {
        int y = side - 1 - fileRow;
        for (int x = 0; x < side;) {
            int count = 255;
            if (x / 1024 != (x + count - 1) / 1024)
                count = 1024 - x % 1024;
            if (count > side - x)
                count = side - x;
            data.push_back((uint8_t)count);
            data.push_back((uint8_t)((y / 256 + x / 1024) % 3));
            x += count;
        }
        data.push_back(0);
        data.push_back(0);
    }
    data.back() = 1;
    return data;
}

TEST_F(ClaimedSize, ALargePictureOfLittleDataStillLoads)
{
    const int side = 4096;
    const struct
    {
        const char* what;
        Bytes file;
    } cases[] = {
        {"TGA RLE", MakeTga(side, side, 24, true, [](int x, int y) { return Band((uint32_t)x, (uint32_t)y); })},
        {"BMP RLE8", MakeBmpFile(side, side, 8, 1, {0xFF0000, 0x00FF00, 0x0000FF}, PackedBands(side))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.file.size(), (size_t)side * side / 16) << "the file is not small beside its picture";
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(D3D_OK, Load(c.file, &texture)) << D3DXGetLastErrorDetail();
        FakeSurface* top = static_cast<FakeTexture*>(texture)->levels[0];
        ASSERT_EQ((UINT)side, top->m_desc.Width);
        ASSERT_EQ((UINT)side, top->m_desc.Height);
        std::vector<uint32_t> got((size_t)side * side);
        PixelsToArgb(top->m_desc.Format, top->pixels.data(), top->pitch, side, side, got.data());
        int wrong = 0;
        for (uint32_t y = 0; y < (uint32_t)side; y += 97)
            for (uint32_t x = 0; x < (uint32_t)side; x += 89)
                wrong += got[(size_t)y * side + x] != Band(x, y);
        EXPECT_EQ(0, wrong) << "texels unlike the picture";
        EXPECT_EQ(Band(side - 1, 0), got[side - 1]);
        EXPECT_EQ(Band(0, side - 1), got[(size_t)(side - 1) * side]);
        texture->Release();
    }
}

}  // namespace
