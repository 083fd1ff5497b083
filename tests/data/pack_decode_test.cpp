// The packed pictures, models and particle files decode with the renderer's
// own loaders on the recording fake device: every image and animated
// texture through LoadTexture, every model through AnimatedModel::Load
// (with its "STAND0" animation) and every particle file through
// PSystem::Load, all read from data\delver.dat.
#include <algorithm>
#include <string>
#include <vector>

#include "animatedmodel.h"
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
