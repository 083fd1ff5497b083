// The Game's start-up on the recording fake Direct3D 8 over the packed run
// data: the device resources OnInit creates, in their order and sizes, read
// back from the fake device's call log.
#include "packed_game_fixture.h"

namespace {

class OnInitTest : public PackedGameTest
{
protected:
    // The creation calls of the log (buffers and textures), in order.
    std::vector<FakeCall> Creations() const
    {
        std::vector<FakeCall> out;
        for (const FakeCall& c : fake->calls)
            if (c.name == "CreateVertexBuffer" || c.name == "CreateIndexBuffer" || c.name == "CreateTexture")
                out.push_back(c);
        return out;
    }
};

// The scene's light pass: a glow is the glow texture modulating the
// light's colour on stage 0 (a disabled colour operation drew it as a flat
// square of the colour), added to the frame. It runs on the Game the test
// below initialised.
void ExpectGlowsModulateTheGlowTexture(InitGame& game, FakeDevice* fake)
{
    ASSERT_TRUE(game.LoadLevelFile("data\\levels\\level0.xml"));
    ASSERT_NE(nullptr, game.Hero());
    Effect* light = game.CreateLightEffect(game.Hero()->m_pos, 60.0f, 0xffffc040u, false, -1);
    ASSERT_NE(nullptr, light);
    game.AddEffect(light);
    game.UpdateLifetimes(0);
    fake->ClearCalls();
    game.DrawScene();

    size_t lastDraw = fake->calls.size();
    for (size_t i = 0; i < fake->calls.size(); ++i)
        if (fake->calls[i].name == "DrawIndexedPrimitive")
            lastDraw = i;
    ASSERT_LT(lastDraw, fake->calls.size());
    uint64_t colourOp = 0, alphaOp = 0;
    for (size_t i = 0; i < lastDraw; ++i) {
        const FakeCall& c = fake->calls[i];
        if (c.name == "SetTextureStageState" && c.a == 0 && c.b == D3DTSS_COLOROP)
            colourOp = c.c;
        if (c.name == "SetTextureStageState" && c.a == 0 && c.b == D3DTSS_ALPHAOP)
            alphaOp = c.c;
    }
    EXPECT_EQ((uint64_t)D3DTOP_MODULATE, colourOp);
    EXPECT_EQ((uint64_t)D3DTOP_DISABLE, alphaOp);
}

// The level buffers: the rock buffer, two ground buffers sized for twelve
// pieces in each of 20 x 20 cells, the nine-vertex index buffer for as many
// wall patches and the quad index buffer, in that order, after the entity
// files' textures and model buffers and before the glow texture and the
// HUD icons; each index buffer is filled through one lock.
TEST_F(OnInitTest, LevelBuffersInOrderAndSize)
{
    ASSERT_TRUE(game.OnInit());
    EXPECT_EQ(MODE_MAIN_MENU, game.Mode());

    const uint64_t vertexBytes = 32;  // position, colour, two texture coordinate pairs
    EXPECT_EQ(43200, GROUND_VERTEX_COUNT);
    EXPECT_EQ(4800, GROUND_WALL_PATCHES);
    struct Want
    {
        const char* name;
        uint64_t length;
    } want[] = {
        {"CreateVertexBuffer", 2600 * vertexBytes},  {"CreateVertexBuffer", 43200 * vertexBytes},
        {"CreateVertexBuffer", 43200 * vertexBytes}, {"CreateIndexBuffer", 4800 * 16 * 2},
        {"CreateIndexBuffer", 666 * 6 * 2},
    };
    std::vector<FakeCall> made = Creations();
    auto first = std::find_if(made.begin(), made.end(), [&](const FakeCall& c) {
        return c.name == "CreateVertexBuffer" && c.a == want[0].length;
    });
    ASSERT_NE(first, made.end());
    ASSERT_GE(made.end() - first, 5);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(want[i].name, first[i].name) << i;
        EXPECT_EQ(want[i].length, first[i].a) << i;
    }
    size_t at = first - made.begin();

    // Before: the entity files' textures and their shared model buffers
    // (vertex, then index buffer), the last creations ahead of the level's.
    ASSERT_GE(at, 2u);
    EXPECT_EQ("CreateVertexBuffer", made[at - 2].name);
    EXPECT_EQ("CreateIndexBuffer", made[at - 1].name);
    EXPECT_GT(
        std::count_if(made.begin(), made.begin() + at, [](const FakeCall& c) { return c.name == "CreateTexture"; }), 0);
    // After: the menu level's textures and its decorations' backdrop
    // (step 9), then the glow, the underwater pictures and the five named
    // HUD icons; no second set of level buffers.
    size_t backdrop = made.size();
    for (size_t i = at + 5; i < made.size(); ++i) {
        EXPECT_NE(want[1].length, made[i].a) << i;
        if (backdrop == made.size() && made[i].name == "CreateVertexBuffer")
            backdrop = i;
    }
    ASSERT_LT(backdrop + 1, made.size());
    EXPECT_EQ("CreateIndexBuffer", made[backdrop + 1].name);
    EXPECT_GE(std::count_if(made.begin() + backdrop + 2, made.end(),
                            [](const FakeCall& c) { return c.name == "CreateTexture"; }),
              1 + 5);
    EXPECT_EQ(made.end(), std::find_if(made.begin() + backdrop + 2, made.end(),
                                       [](const FakeCall& c) { return c.name != "CreateTexture"; }));
    EXPECT_NE(-1, game.m_glowTexture);
    for (int i = HUD_SPEEDUP; i <= HUD_RELOAD; ++i)
        EXPECT_NE(-1, game.m_hudIcons[i]) << i;
    EXPECT_EQ(-1, game.m_hudIcons[HUD_ICON_COUNT - 1]);

    // The handles the Game keeps are the buffers made (the device reports
    // a capacity of one element less than the size).
    EXPECT_EQ(2600 - 1, device->GetVertexCapacity(&game.m_rockBuffer));
    EXPECT_EQ(43200 - 1, device->GetVertexCapacity(&game.m_groundBuffers[0]));
    EXPECT_EQ(43200 - 1, device->GetVertexCapacity(&game.m_groundBuffers[1]));
    EXPECT_EQ(0, game.m_groundBufferIndex);

    // Each level index buffer is filled by one whole lock before anything
    // else is created.
    std::vector<std::string> after;
    bool seen = false;
    for (const FakeCall& c : fake->calls) {
        seen = seen || (c.name == "CreateIndexBuffer" && c.a == want[4].length);
        if (seen && (c.name == "LockIB" || c.name.compare(0, 6, "Create") == 0))
            after.push_back(c.name);
    }
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ("LockIB", after[1]);
    EXPECT_EQ("LockIB", after[2]);

    ExpectGlowsModulateTheGlowTexture(game, fake);
}

// "-map" starts the series at level 0 at once: no splash frame is drawn
// during OnInit, and the first queued event is the new game.
TEST_F(OnInitTest, MapSkipsTheSplashScreensAndStartsTheSeries)
{
    ASSERT_TRUE(game.OnInit());
    EXPECT_EQ(0, std::count_if(fake->calls.begin(), fake->calls.end(), [](const FakeCall& c) {
                  return c.name == "BeginScene" || c.name == "Present";
              }));
    Event e;
    bool newGame = false;
    while (!newGame && game.TakeEvent(&e))
        newGame = e.type == MSG_NEW_GAME;
    ASSERT_TRUE(newGame);
    EXPECT_STREQ("data\\levels\\level", reinterpret_cast<const char*>(e.p1));
    EXPECT_EQ(0, e.p2);
}

}  // namespace
