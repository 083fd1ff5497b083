// Lens flares on the fake device: visibility, results, chain positions,
// colours, fade and wash.
#include "lensflare.h"
#include "render2d_fixture.h"

namespace {

// Time in milliseconds as the flares see it; tests set it directly to step through the fade.
uint32_t clockNow = 0;
uint32_t TestClock() { return clockNow; }

class FlareTest : public Fake2dTest
{
protected:
    void SetUp() override
    {
        Fake2dTest::SetUp();
        // At() is the inverse of the projection only while both matrices are identity.
        Matrix4 identity = MatrixIdentity();
        device->LoadProjection(&identity);
        device->LoadIdentity();
        Viewport vp;
        device->GetViewport(&vp);
        width = (int)vp.width;
        height = (int)vp.height;
        flares.Init(device, batch.get(), TestClock);
        // A new state reaches full alpha at once at this time, so tests that are not about the
        // fade can expect undimmed colours.
        clockNow = 1000;
        fake->ClearCalls();
    }
    // The eye-relative position that projects to pixel (x, y) at depth 10.
    Vector3 At(float x, float y) const
    {
        const float z = 10.0f;
        // The right screen edge maps to x = z = 10 and the centre to 0. The y term is reversed
        // because pixel rows count downwards.
        return Vec3Set((x - width / 2) * 2 * z / width, (height / 2 - y) * 2 * z / height, z);
    }
    // Centre and colour of every quad drawn since the last ClearCalls.
    struct Square
    {
        float cx, cy, half;
        uint32_t colour;
    };
    std::vector<Square> DrawnSquares()
    {
        std::vector<Square> out;
        // The list is copied because reading vertices back goes through the same device, which may
        // record further calls while the loop runs.
        std::vector<FakeCall> calls = fake->calls;
        for (const FakeCall& c : calls) {
            if (c.name != "LockVB")
                continue;
            // Each vertex buffer lock is taken as one quad. c.a is a byte offset and a screen
            // vertex has 28 bytes, so offset 112 means vertex 4.
            std::vector<ScreenVertex> v = ReadScreenVertices(ScreenVB(), (int)(c.a / 28), 4);
            // Vertices 0 and 2 are opposite corners, so their midpoint is the centre in either
            // winding.
            out.push_back(Square{(v[0].x + v[2].x) / 2, (v[0].y + v[2].y) / 2, (v[2].x - v[0].x) / 2, v[0].colour});
        }
        return out;
    }

    LensFlares flares;
    int width = 0, height = 0;
};

}  // namespace

TEST_F(FlareTest, LightAtTheCentreDrawsTheChainAtFullIntensity)
{
    FlareState state;
    float cx = (float)(width / 2), cy = (float)(height / 2);
    EXPECT_EQ(LensFlares::RESULT_CHAIN, flares.DrawLensFlare(state, 2, At(cx, cy), 0.44f, 1.0f));
    EXPECT_FLOAT_EQ(cx, state.x);
    EXPECT_FLOAT_EQ(cy, state.y);
    EXPECT_EQ(1, state.visible);
    EXPECT_EQ(1, state.nearScreen);
    EXPECT_EQ(1.0f, state.alpha);  // a new state at 1000 ms fades in at once
    std::vector<Square> squares = DrawnSquares();
    ASSERT_EQ(6u, squares.size());
    // At the centre the intensity is 1 and the elements show their full colours: 200, 200, 250
    // becomes 0xFFC8C8FA.
    const uint32_t colours[6] = {0xFF969696u, 0xFFC8C8FAu, 0xFFFA8C32u, 0xFF8CC832u, 0xFFFA8C32u, 0xFFFA8C32u};
    const float sizes[6] = {1.0f, 0.5f, 0.7f, 2.0f, 0.5f, 0.3f};
    float s = height * 0.44f * 0.25f;
    for (int i = 0; i < 6; ++i) {
        // The light has no offset from the centre, so every position factor gives the same point;
        // the next test separates them.
        EXPECT_FLOAT_EQ(cx, squares[i].cx) << i;
        EXPECT_FLOAT_EQ(cy, squares[i].cy) << i;
        EXPECT_NEAR(s * sizes[i], squares[i].half, 0.01f) << i;
        EXPECT_EQ(colours[i], squares[i].colour) << i;
    }
    // Additive blending and no depth test while drawing, restored after.
    EXPECT_EQ(0, device->GetBlendMode());
    EXPECT_EQ(1, device->GetDepthMode());

    fake->ClearCalls();
    // 10 is 2 with bit 8 added, and that bit brings the wash as a seventh quad after the chain.
    EXPECT_EQ(LensFlares::RESULT_CHAIN_AND_WASH, flares.DrawLensFlare(state, 10, At(cx, cy), 0.44f, 1.0f));
    squares = DrawnSquares();
    ASSERT_EQ(7u, squares.size());
    EXPECT_EQ(0xFF7F7F7Fu, squares[6].colour);  // the wash: half intensity
    EXPECT_FLOAT_EQ(width / 2.0f, squares[6].cx);
}

TEST_F(FlareTest, ChainElementsLieOnTheLineThroughTheCentre)
{
    FlareState state;
    float cx = (float)(width / 2), cy = (float)(height / 2);
    // A tenth of the width is 0.2 of the half width, and a twentieth of the height is 0.1 of the
    // half height; these are the two terms of r below.
    float dx = width * 0.1f, dy = -height * 0.05f;
    ASSERT_EQ(LensFlares::RESULT_CHAIN, flares.DrawLensFlare(state, 0, At(cx + dx, cy + dy), 0.5f, 1.0f));
    std::vector<Square> squares = DrawnSquares();
    ASSERT_EQ(6u, squares.size());
    const float factors[6] = {1.2f, -0.7f, -0.8f, -1.5f, -0.5f, -0.3f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(cx + dx * factors[i], squares[i].cx, 0.01f) << i;
        EXPECT_NEAR(cy + dy * factors[i], squares[i].cy, 0.01f) << i;
    }
    float r = sqrtf(0.2f * 0.2f + 0.1f * 0.1f);
    float intensity = (1 - r) * (1 - r) * (1 - r);
    // r is 0.224 and the intensity 0.468, so 150 becomes 70, or 0x46. Multiplying by 0x010101
    // copies that byte into all three channels.
    EXPECT_EQ(0xFF000000u | (uint32_t)(int)(150 * intensity) * 0x010101u, squares[0].colour);
}

TEST_F(FlareTest, HiddenNearOrCornerLightsDrawNothing)
{
    struct Case
    {
        const char* what;
        Vector3 position;
        int visible;
    } cases[] = {
        {"behind the eye", Vec3Set(0, 0, -10), 0},
        {"closer than 1", Vec3Set(0, 0, 0.5f), 0},
        {"at a corner", At(0, 0), 1},
        {"far off screen", At(width * 3.0f, height / 2.0f), 0},
    };
    for (const Case& c : cases) {
        FlareState state;
        fake->ClearCalls();
        EXPECT_EQ(LensFlares::RESULT_NONE, flares.DrawLensFlare(state, 2, c.position, 0.44f, 1.0f)) << c.what;
        EXPECT_EQ(c.visible, state.visible) << c.what;
        EXPECT_TRUE(DrawnSquares().empty()) << c.what;
    }
    // Partly off screen: the centre beyond the right edge by less than s/2.
    FlareState state;
    float s = height * 0.44f * 0.25f;
    // At a height of 480, s is 52.8. A centre 21 pixels past the edge is still visible; one 79
    // pixels past it is not, but it remains near the screen.
    flares.DrawLensFlare(state, 2, At(width + s * 0.4f, height / 2.0f), 0.44f, 1.0f);
    EXPECT_EQ(1, state.visible);
    flares.DrawLensFlare(state, 2, At(width + s * 1.5f, height / 2.0f), 0.44f, 1.0f);
    EXPECT_EQ(0, state.visible);
    EXPECT_EQ(1, state.nearScreen);
}

TEST_F(FlareTest, SpriteModeDrawsOneRotatedQuadWithoutWash)
{
    // All three values have bit 1 set, which selects the sprite. 9 also carries bit 8, yet no wash
    // follows.
    for (int flags : {1, 9, 5}) {
        FlareState state;
        fake->ClearCalls();
        EXPECT_EQ(LensFlares::RESULT_SPRITE,
                  flares.DrawLensFlare(state, flags, At(width / 2.0f, height / 2.0f), 1.0f, 1.0f))
            << flags;
        std::vector<Square> squares = DrawnSquares();
        ASSERT_EQ(1u, squares.size());
        EXPECT_EQ(0xFFFFFFFFu, squares[0].colour);
        // The midpoint of opposite corners stays put however the quad is turned; the half width
        // would not, so it is left unchecked.
        EXPECT_NEAR(width / 2.0f, squares[0].cx, 0.01f);
    }
}

TEST_F(FlareTest, FadeRisesFromTheStampAndThenFollowsTheClock)
{
    FlareState state;
    clockNow = 100;  // k = 0.2
    Vector3 centre = At(width / 2.0f, height / 2.0f);
    EXPECT_EQ(LensFlares::RESULT_CHAIN, flares.DrawLensFlare(state, 2, centre, 0.44f, 1.0f));
    EXPECT_FLOAT_EQ(0.2f, state.alpha);
    // Each step closes the fraction k of the gap to 1, so 0.2 grows by 0.6 * 0.8 to 0.68. The
    // stamp stays at 0 while the fade is under way.
    clockNow = 300;  // k = 0.6 from stamp 0
    flares.DrawLensFlare(state, 2, centre, 0.44f, 1.0f);
    EXPECT_FLOAT_EQ(0.2f + 0.6f * 0.8f, state.alpha);
    // 600 ms is past the full 500, so alpha stops at exactly 1. The stamp moves only on the next
    // call, which finds the fade complete.
    clockNow = 600;
    flares.DrawLensFlare(state, 2, centre, 0.44f, 1.0f);
    EXPECT_EQ(1.0f, state.alpha);
    EXPECT_EQ(0u, state.fadeStamp);
    clockNow = 700;
    flares.DrawLensFlare(state, 2, centre, 0.44f, 1.0f);
    EXPECT_EQ(700u, state.fadeStamp);
    // At time 0 a new state stays dark and draws nothing.
    FlareState dark;
    clockNow = 0;
    fake->ClearCalls();
    EXPECT_EQ(LensFlares::RESULT_NONE, flares.DrawLensFlare(dark, 2, centre, 0.44f, 1.0f));
    EXPECT_TRUE(DrawnSquares().empty());
}

TEST_F(FlareTest, TexturesThatCannotLoadStayUnset)
{
    // The call returns 1 even though no texture loads, so success has to be read from the handles.
    // Releasing unset handles must also work.
    EXPECT_EQ(1, flares.LoadLensFlares());
    for (TextureHandle h : flares.m_textures.handles)
        EXPECT_EQ(-1, h);
    flares.ReleaseLensFlares();
}
