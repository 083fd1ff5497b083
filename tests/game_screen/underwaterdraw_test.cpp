// The god rays and the bubble column on the recording fake Direct3D 8: the
// four shafts only in a 32-bit mode, the corners written as underwater.h
// gives them, and every state stack restored.
#include <gtest/gtest.h>

#include <vector>

#include "render2d_fixture.h"
#include "underwater.h"
#include "underwaterdraw.h"

namespace {

const uint32_t CLOCK = 123456;

class UnderwaterDrawTest : public Fake2dTest
{
protected:
    void SetUp() override
    {
        Fake2dTest::SetUp();
        Matrix4 identity = MatrixIdentity();
        device->LoadMatrix(&identity);
        fake->ClearCalls();
    }
    // The bubbles set blend mode 2 without pushing it (the level drawing
    // around them restores it).
    template <class F>
    void Draw(F draw, bool setsAlphaBlend = false)
    {
        fake->ClearCalls();
        int blend = device->GetBlendMode(), depth = device->GetDepthMode(), cull = device->GetCullMode();
        bool lighting = device->GetLighting(), fog = device->GetFogEnable();
        draw();
        EXPECT_EQ(setsAlphaBlend ? 2 : blend, device->GetBlendMode());
        EXPECT_EQ(depth, device->GetDepthMode());
        EXPECT_EQ(cull, device->GetCullMode());
        EXPECT_EQ(lighting, device->GetLighting());
        EXPECT_EQ(fog, device->GetFogEnable());
    }
    // The vertices of every lock of this frame's world buffer since the
    // last ClearCalls, in order.
    std::vector<WorldVertex> WorldVertices()
    {
        std::vector<WorldVertex> out;
        std::vector<FakeCall> calls = fake->calls;
        for (const FakeCall& c : calls) {
            if (c.name != "LockVB")
                continue;
            int first = (int)(c.a / sizeof(WorldVertex)), count = (int)(c.b / sizeof(WorldVertex));
            void* data = device->LockVertexBuffer(WorldVB(), count, first, LOCK_READONLY);
            if (!data) {
                ADD_FAILURE() << "vertex buffer lock failed";
                return out;
            }
            const WorldVertex* v = static_cast<const WorldVertex*>(data);
            out.insert(out.end(), v, v + count);
            device->UnlockVertexBuffer(WorldVB());
        }
        return out;
    }
};

class SixteenBitUnderwaterTest : public UnderwaterDrawTest
{
protected:
    void SetUp() override
    {
        setup.desktopFormat = D3DFMT_R5G6B5;
        UnderwaterDrawTest::SetUp();
    }
};

void ExpectCorners(const QuadCorner* expected, const WorldVertex* v)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(expected[i].position.x, v[i].x) << i;
        EXPECT_FLOAT_EQ(expected[i].position.y, v[i].y) << i;
        EXPECT_FLOAT_EQ(expected[i].position.z, v[i].z) << i;
        EXPECT_EQ(expected[i].colour, v[i].colour) << i;
        EXPECT_FLOAT_EQ(expected[i].u, v[i].u) << i;
        EXPECT_FLOAT_EQ(expected[i].v, v[i].v) << i;
    }
}

}  // namespace

TEST_F(UnderwaterDrawTest, GodRaysDrawFourShaftsInA32BitMode)
{
    Draw([&] { DrawGodRayShafts(*device, *batch, -1, CLOCK); });
    EXPECT_EQ((std::vector<uint64_t>{8}), DrawnPrimitives());
    // The shafts face the eye clockwise: any culling would hide them.
    EXPECT_EQ((std::vector<uint32_t>{D3DCULL_NONE}), fake->RenderStates(D3DRS_CULLMODE));
    Vector3 eye;
    device->GetEyePosition(&eye);
    QuadCorner expected[4][4];
    GodRayCorners(CLOCK, eye, expected);
    std::vector<WorldVertex> v = WorldVertices();
    ASSERT_EQ(16u, v.size());
    for (int shaft = 0; shaft < 4; ++shaft)
        ExpectCorners(expected[shaft], &v[shaft * 4]);
}

TEST_F(SixteenBitUnderwaterTest, NoGodRaysInA16BitMode)
{
    Draw([&] { DrawGodRayShafts(*device, *batch, -1, CLOCK); });
    EXPECT_TRUE(DrawnPrimitives().empty());
    // The bubbles do not depend on the mode.
    Draw([&] { DrawBubbleColumn(*device, *batch, -1, CLOCK); }, true);
    EXPECT_EQ((std::vector<uint64_t>{4}), DrawnPrimitives());
}

TEST_F(UnderwaterDrawTest, BubbleColumnIsTwoQuads)
{
    // Drawn inside the level's counter-clockwise culling, which would hide
    // the strips.
    device->PushSetCullMode(2);
    Draw([&] { DrawBubbleColumn(*device, *batch, -1, CLOCK); }, true);
    device->PopCullMode();
    EXPECT_EQ((std::vector<uint64_t>{4}), DrawnPrimitives());
    EXPECT_EQ((std::vector<uint32_t>{D3DCULL_NONE}), fake->RenderStates(D3DRS_CULLMODE));
    Vector3 eye;
    device->GetEyePosition(&eye);
    QuadCorner expected[2][4];
    BubbleCorners(CLOCK, eye, expected);
    std::vector<WorldVertex> v = WorldVertices();
    ASSERT_EQ(8u, v.size());
    ExpectCorners(expected[0], &v[0]);
    ExpectCorners(expected[1], &v[4]);
}
