// The packed pictures, models and particle files decode with the renderer's
// own loaders on the recording fake device: every image and animated
// texture through LoadTexture, every model through AnimatedModel::Load
// (with its "STAND0" animation) and every particle file through
// PSystem::Load, all read from data\delver.dat.
#include <algorithm>
#include <string>
#include <vector>

#include "animatedmodel.h"
#include "d3dx8.h"
#include "particles.h"
#include "render_fixture.h"
#include "vfs.h"

namespace {

std::string PackPath()
{
    std::string out = std::string("Z:") + BRINE_PACK_FILE;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

// Every entry name of one kind, taken from the generator's own listing.
std::vector<std::string> Names(const char* listing)
{
    std::vector<std::string> out;
    std::string text(listing);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

class PackDecode : public FakeDeviceTest
{
protected:
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        VfsRemoveAllSources();
        ASSERT_NE(nullptr, VfsAddSource(PackPath().c_str(), "", VFS_PACK));
        Create();
    }
    void TearDown() override
    {
        VfsRemoveAllSources();
        FakeDeviceTest::TearDown();
    }
    std::string Log() const
    {
        std::string all;
        for (const std::string& line : captured.lines)
            all += line + "\n";
        return all;
    }
};

TEST_F(PackDecode, PicturesAndAnimatedTexturesLoad)
{
    std::vector<std::string> names = Names(BRINE_PACK_PICTURES);
    names.push_back("data\\textures\\caustics\\caustics.shader");
    ASSERT_GT(names.size(), 60u);
    for (const std::string& name : names) {
        TextureHandle handle = -1;
        EXPECT_TRUE(device->LoadTexture(&handle, String(name.c_str()), 2)) << name << "\n" << Log();
        EXPECT_GE(handle, 0) << name;
        if (handle >= 0)
            device->ReleaseTexture(&handle);
    }
}

// Pictures drawn over the scene with the alpha test (the HUD's item icons,
// the help page portraits, the menu title) decode with an alpha channel
// whose first pixel, a corner, is transparent: their ground is cut away
// instead of drawing as a dark square.
TEST_F(PackDecode, CutOutPicturesHaveATransparentGround)
{
    const char* const names[] = {
        "data\\2d\\speedup.bmp",    "data\\2d\\snowstar.bmp",   "data\\2d\\invulnerability.bmp",
        "data\\2d\\over.bmp",       "data\\2d\\reload.bmp",     "data\\2d\\life.bmp",
        "data\\2d\\teleport.bmp",   "data\\2d\\helpDelver.tga", "data\\2d\\helpPirate.tga",
        "data\\2d\\menuBk.tga",
    };
    for (const char* name : names) {
        char* data = VfsLoadFile(name);
        ASSERT_NE(nullptr, data) << name;
        unsigned size = VfsLastSize();
        D3DXIMAGE_INFO info;
        EXPECT_EQ(D3D_OK, D3DXGetImageInfoFromFileInMemory(data, size, &info)) << name;
        EXPECT_EQ(D3DFMT_A8R8G8B8, info.Format) << name;
        // The first stored pixel: BMP rows run bottom-up, the TGA here top-down.
        bool bmp = data[0] == 'B' && data[1] == 'M';
        unsigned alphaAt = bmp ? 54 + 3 : 18 + (unsigned char)data[0] + 3;
        ASSERT_LT(alphaAt, size) << name;
        EXPECT_EQ(0, (unsigned char)data[alphaAt]) << name;
        VfsFreeFile(data);
    }
}

TEST_F(PackDecode, ModelsLoadWithAStandAnimation)
{
    std::vector<std::string> names = Names(BRINE_PACK_MODELS);
    ASSERT_GT(names.size(), 20u);
    for (const std::string& name : names) {
        AnimatedModel model;
        ASSERT_TRUE(model.Load(device, String(name.c_str()), true)) << name << "\n" << Log();
        EXPECT_GT(model.m_meshCount, 0) << name;
        EXPECT_GE(model.m_nameTable[ANIM_STAND0], 0) << name << " has no STAND0";
        model.Release(device);
    }
}

TEST_F(PackDecode, ParticleFilesLoad)
{
    std::vector<std::string> names = Names(BRINE_PACK_PSYSTEMS);
    ASSERT_GT(names.size(), 10u);
    for (const std::string& name : names) {
        PSystem system;
        EXPECT_EQ(1, system.Load(device, String(name.c_str()))) << name << "\n" << Log();
        system.Release(device);
    }
}

}  // namespace
