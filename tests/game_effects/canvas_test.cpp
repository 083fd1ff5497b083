// The effects' canvas on the render device over the recording fake
// Direct3D 8: the glow texture's bytes and addressing, glow sprites only in
// 32-bit modes and from size 5, lens flares in every mode, projection onto
// the virtual screen.
#include <gtest/gtest.h>

#include <vector>

#include "effects.h"
#include "lensflare.h"
#include "render2d_fixture.h"

namespace {

// Runs the effect canvas on a device whose Direct3D calls are recorded, and judges it by draw
// counts, locked vertices and texture pixels read back. The base fixture makes the device and the
// batch; flares and canvas are then tied to both, and an identity view matrix makes world
// positions camera positions. Tests that count calls clear the record after creating the glow
// texture, so the counts cover just the drawing.
Matrix4 Projection()
{
    Matrix4 p = {};
    p.m[0][0] = 1.0f;
    p.m[1][1] = 1.0f;
    // Near plane 20, far plane 7000: depth 20 gives 0 and depth 7000 gives 1. As w takes the value
    // of z, a point lands at x / z.
    p.m[2][2] = 7000.0f / 6980.0f;
    p.m[2][3] = 1.0f;
    p.m[3][2] = -20.0f * p.m[2][2];
    return p;
}

class CanvasTest : public Fake2dTest
{
protected:
    void SetUp() override
    {
        // The base goes first because device and batch come from it. The flares are set up before
        // the canvas, which keeps working with them through the pointer.
        Fake2dTest::SetUp();
        flares.Init(device, batch.get());
        canvas.Init(device, batch.get(), nullptr, &flares);
        Matrix4 identity = MatrixIdentity(), projection = Projection();
        device->LoadMatrix(&identity);
        device->LoadProjection(&projection);
    }
    void TearDown() override
    {
        // Released while the device that holds the texture still exists.
        canvas.ReleaseGlowTexture();
        Fake2dTest::TearDown();
    }
    int Draws() const { return fake->Count("DrawIndexedPrimitive"); }

    LensFlares flares;
    DeviceEffectCanvas canvas;
};

class SixteenBitCanvasTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        // Must be set before the base SetUp, which creates the device from it.
        setup.desktopFormat = D3DFMT_R5G6B5;
        CanvasTest::SetUp();
    }
};

}  // namespace

TEST_F(CanvasTest, GlowTextureHoldsTheTexelsAsOpaqueGreyAndClamps)
{
    ASSERT_TRUE(canvas.CreateGlowTexture());
    TextureHandle glow = canvas.GlowTexture();
    ASSERT_GE(glow, 0);
    int width = 0, height = 0;
    device->GetTextureSize(&glow, &width, &height);
    EXPECT_EQ(64, width);
    EXPECT_EQ(64, height);
    std::vector<uint32_t> pixels(64 * 64);
    ASSERT_TRUE(device->ReadTexture(pixels.data(), &glow));
    // The texel is repeated in red, green and blue under full alpha: 128 at the centre reads back
    // as 0xFF808080.
    for (int row = 0; row < 64; ++row)
        for (int column = 0; column < 64; ++column)
            ASSERT_EQ(0xFF000000u | GlowTexel(row, column) * 0x010101u, pixels[row * 64 + column])
                << row << "," << column;
    // Binding and drawing are watched together, so it doesn't matter which of them sends the
    // addressing states. One clamp for U and one for V make 2.
    fake->ClearCalls();
    device->SetTexture(0, &glow, -1.0f);
    device->DrawPrimitive(PRIM_TRIANGLELIST, 0, 1);
    int clamped = 0;
    for (const FakeCall& c : fake->calls)
        if (c.name == "SetTextureStageState" && c.a == 0 && (c.b == D3DTSS_ADDRESSU || c.b == D3DTSS_ADDRESSV) &&
            c.c == D3DTADDRESS_CLAMP)
            ++clamped;
    EXPECT_EQ(2, clamped);
    canvas.ReleaseGlowTexture();
    EXPECT_EQ(-1, canvas.GlowTexture());
    EXPECT_EQ(0, fakeLiveTextures);
}

TEST_F(CanvasTest, GlowSpritesFromSizeFiveAtTheProjectedPoint)
{
    ASSERT_TRUE(canvas.CreateGlowTexture());
    fake->ClearCalls();
    canvas.DrawGlow(Vector3{0, 0, 1000}, 4.9f, 0xFFFFFFFFu);
    EXPECT_EQ(0, Draws());
    canvas.DrawGlow(Vector3{0, 0, 1000}, 5.0f, 0xFF336699u);
    EXPECT_EQ(1, Draws());
    std::vector<ScreenVertex> quad = AllLockedVertices();
    ASSERT_EQ(4u, quad.size());
    // Size 5 reaches 5 pixels to each side, 10 across, although the point lies 1000 deep: the size
    // is not divided by depth.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const ScreenVertex& v : quad) {
        EXPECT_EQ(0xFF336699u, v.colour);
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    Viewport viewport;
    device->GetViewport(&viewport);  // back-buffer pixels: the screen centre
    EXPECT_NEAR(viewport.width / 2.0f, (minX + maxX) / 2, 0.01);
    EXPECT_NEAR(viewport.height / 2.0f, (minY + maxY) / 2, 0.01);
    EXPECT_NEAR(10.0f, maxX - minX, 0.01);  // half size = size
    EXPECT_NEAR(10.0f, maxY - minY, 0.01);
}

TEST_F(CanvasTest, ProjectsOntoTheVirtualScreen)
{
    float x = 0, y = 0;
    canvas.ProjectToVirtual(Vector3{0, 0, 1000}, &x, &y);
    EXPECT_NEAR(512.0f, x, 0.01);
    EXPECT_NEAR(384.0f, y, 0.01);
    // 500 / 1000 = 0.5 of the half width, so x = 512 + 0.5 * 512 = 768.
    canvas.ProjectToVirtual(Vector3{500, 0, 1000}, &x, &y);
    EXPECT_NEAR(768.0f, x, 0.01);
}

TEST_F(SixteenBitCanvasTest, NoGlowButLensFlaresInSixteenBitModes)
{
    int bits = 0;
    device->GetBackBufferFormatName(&bits);
    ASSERT_EQ(16, bits);
    // Creation succeeds here too, so the missing draw below comes from the colour depth and not
    // from a missing texture. Size 50 is well over the limit of 5.
    ASSERT_TRUE(canvas.CreateGlowTexture());
    fake->ClearCalls();
    canvas.DrawGlow(Vector3{0, 0, 1000}, 50.0f, 0xFFFFFFFFu);
    EXPECT_EQ(0, Draws());
    canvas.DrawLensFlare(Vector3{0, 0, 1000}, 0.5f);
    EXPECT_GT(Draws(), 0);
}
