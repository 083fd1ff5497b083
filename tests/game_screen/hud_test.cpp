// The HUD on the recording fake Direct3D 8: the texts, the item icon and
// the flares of the play information for a given score, lives and hero
// state; the veil and the sliding menu picture while a page fades; nothing
// under a covering page; every state stack restored.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hudpainter.h"
#include "play_fixture.h"
#include "render2d_fixture.h"

namespace {

// One PrintCentred call as it arrived. The field order matters, because RecordingOut fills the
// struct by position.
struct Printed
{
    float x, y;
    uint32_t colour;
    // Held as a string, so the record doesn't depend on the caller's character buffer after the
    // call returns.
    std::string text;
    uint32_t shadow;
};

class RecordingOut : public HudTextOut
{
public:
    void PrintCentred(float x, float y, uint32_t colour, const char* text, uint32_t shadow) override
    {
        printed.push_back(Printed{x, y, colour, text, shadow});
    }
    // Draw() doesn't clear this list, so it grows over a whole test: an empty check after several
    // draws covers all of them, and a count is a running total.
    std::vector<Printed> printed;
};

// Large enough that the start times below, such as NOW - 600, don't wrap below zero in unsigned
// arithmetic.
const uint32_t NOW = 100000;

class HudTest : public Fake2dTest
{
protected:
    void SetUp() override
    {
        Fake2dTest::SetUp();
        ASSERT_TRUE(device->CreateTexture(&icon, 8, 8, 2));
        // The fading test's expected rectangle depends on this 512 x 256 size.
        ASSERT_TRUE(device->CreateTexture(&picture, 512, 256, 2));
        frame.now = NOW;
        frame.lives = 3;
        frame.score = 1250;
        // Counted from zero: 4 is printed as "Level: 5".
        frame.level = 4;
        frame.glow = -1;
        fake->ClearCalls();
    }
    void TearDown() override
    {
        device->ReleaseTexture(&icon);
        device->ReleaseTexture(&picture);
        Fake2dTest::TearDown();
    }
    // Draws one HUD frame with an emptied call log, so the draws and vertices read afterwards
    // belong to this frame alone. The blend and depth modes must come out as they went in.
    void Draw()
    {
        fake->ClearCalls();
        int blend = device->GetBlendMode(), depth = device->GetDepthMode();
        DrawHudFrame(*device, *batch, out, frame);
        EXPECT_EQ(blend, device->GetBlendMode());
        EXPECT_EQ(depth, device->GetDepthMode());
    }
    // The screen position of a virtual point.
    void Screen(float* x, float* y) { device->VirtualToScreen(x, y); }
    // Counts the binds of a null texture to stage 0, the mark of an untextured draw in the call
    // log.
    int NullTextureBinds() const
    {
        int n = 0;
        for (const FakeCall& c : fake->calls)
            if (c.name == "SetTexture" && c.a == 0 && c.b == 0)
                ++n;
        return n;
    }

    TextureHandle icon = -1, picture = -1;
    HudFrame frame;
    RecordingOut out;
};

}  // namespace

TEST_F(HudTest, PlayInformationPrintsTheThreeTextsAndDrawsTheIcon)
{
    frame.heroState = 2;
    frame.effectTimeLeft = 8000;
    frame.icon = icon;
    Draw();
    // Fatal on purpose: the loop below indexes three entries.
    ASSERT_EQ(3u, out.printed.size());
    const struct
    {
        float x, y;
        const char* text;
    } expected[] = {{100, 712, "Lives: 3"}, {939, 712, "Score: 1250"}, {939, 30, "Level: 5"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(expected[i].text, out.printed[i].text);
        EXPECT_FLOAT_EQ(expected[i].x, out.printed[i].x);
        EXPECT_FLOAT_EQ(expected[i].y, out.printed[i].y);
        EXPECT_EQ(0xFFDDFFFFu, out.printed[i].colour);
        EXPECT_EQ(0xFF111111u, out.printed[i].shadow);
    }
    // The icon is the one draw: expired flashes draw nothing.
    EXPECT_EQ((std::vector<uint64_t>{2}), DrawnPrimitives());
    std::vector<ScreenVertex> v = AllLockedVertices();
    ASSERT_EQ(4u, v.size());
    // A 100 x 100 square in virtual units, its lower edge 20 above the line of the lives text.
    float x0 = 20, y0 = 592, x1 = 120, y1 = 692;
    Screen(&x0, &y0);
    Screen(&x1, &y1);
    // Comparing extremes keeps the check independent of the order in which the quad's corners are
    // written.
    float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    for (const ScreenVertex& s : v) {
        EXPECT_EQ(0xFFFFFFFFu, s.colour);
        minX = std::min(minX, s.x), maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y), maxY = std::max(maxY, s.y);
    }
    EXPECT_FLOAT_EQ(x0, minX);
    EXPECT_FLOAT_EQ(x1, maxX);
    EXPECT_FLOAT_EQ(y0, minY);
    EXPECT_FLOAT_EQ(y1, maxY);
    EXPECT_EQ(0, NullTextureBinds());
    // The icon draws with the alpha test at 128.
    std::vector<uint32_t> refs = fake->RenderStates(D3DRS_ALPHAREF);
    ASSERT_FALSE(refs.empty());
    EXPECT_EQ(128u, refs.back());
}

TEST_F(HudTest, IconBlinksHidesWithoutStateAndIsWhiteWithoutTexture)
{
    // The icon shows in even half-periods and hides in odd ones: 4900 / 197 gives 24, shown; 100 /
    // 68 gives 1, hidden.
    const struct
    {
        int state, timeLeft;
        TextureHandle* icon;
        int iconDraws, nullBinds;
    } cases[] = {
        {2, 4900, &icon, 1, 0},    // half-period 197: 24th half, shown
        {2, 100, &icon, 0, 0},     // half-period 68: 1st half, hidden
        {0, 8000, &icon, 0, 0},    // no effect (also: no hero)
        {1, 8000, nullptr, 1, 1},  // reborn without an icon: plain white
    };
    for (const auto& c : cases) {
        frame.heroState = c.state;
        frame.effectTimeLeft = c.timeLeft;
        frame.icon = c.icon ? *c.icon : -1;
        Draw();
        EXPECT_EQ((size_t)c.iconDraws, DrawnPrimitives().size()) << c.state << " " << c.timeLeft;
        EXPECT_EQ(c.nullBinds, NullTextureBinds()) << c.state << " " << c.timeLeft;
    }
}

TEST_F(HudTest, NoHeroOrAHeroWithAnEffectGivesTheIconOfItsState)
{
    // SetHudHero only picks among these numbers and nothing is drawn with them, so they needn't be
    // real textures. Distinct values show which slot was taken.
    TextureHandle icons[8] = {10, 11, 12, 13, 14, 15, 16, -1};
    frame.heroState = 4;
    // A stale value, like the state 4 above: a missing hero must reset both.
    frame.icon = 99;
    SetHudHero(frame, nullptr, icons);
    EXPECT_EQ(0, frame.heroState);
    EXPECT_EQ(-1, frame.icon);
    // With a real texture back in place, the empty draw below comes from state 0 and not from a
    // missing icon.
    frame.icon = icon;
    Draw();
    EXPECT_TRUE(DrawnPrimitives().empty());
    EXPECT_EQ(3u, out.printed.size());

    PlayWorld play;
    play.Load({"_H__", "####"});
    ASSERT_NE(nullptr, play.hero);
    // State 1 takes slot 5, states 2 to 6 take slots 0 to 4 (state - 2), and state 0 has no icon.
    const int expected[7] = {-1, 15, 10, 11, 12, 13, 14};
    for (int state = 0; state <= 6; ++state) {
        play.hero->m_state = state;
        play.hero->m_stateTimer = 1234;
        SetHudHero(frame, play.hero, icons);
        EXPECT_EQ(state, frame.heroState);
        EXPECT_EQ(1234, frame.effectTimeLeft);
        EXPECT_EQ(expected[state], frame.icon) << state;
    }
}

TEST_F(HudTest, FlashesFlareOneSpritePerCharacterWhileTheyLast)
{
    frame.livesFlashStart = NOW - 500;  // half of its 1000 ms
    // The two flashes differ in colour, so the vertex check below also proves that the expired
    // score flash added nothing.
    frame.livesFlashColour = 0xFFFF0000u;
    frame.scoreFlashStart = NOW - 600;  // over: 500 ms
    frame.scoreFlashColour = 0xFF00FF00u;
    Draw();
    EXPECT_EQ((std::vector<uint64_t>{16}), DrawnPrimitives());  // "Lives: 3": 8 sprites
    std::vector<ScreenVertex> v = AllLockedVertices();
    ASSERT_EQ(32u, v.size());
    // Characters sit 15 units apart, centred on x = 100. For 8 of them the first centre is 100 -
    // 60 = 40 and the last 40 + 105 = 145; with sprites reaching 30 to each side, the row spans 10
    // to 175.
    float half = 30, unused = 0, cx = 100 - 8 * 15 * 0.5f, cy = 712;
    // A length can go through the point conversion only because virtual x = 0 maps to screen x =
    // 0.
    Screen(&half, &unused);
    Screen(&cx, &cy);
    float minX = v[0].x, maxX = v[0].x;
    for (const ScreenVertex& s : v) {
        EXPECT_EQ(0xFFFF0000u, s.colour);
        minX = std::min(minX, s.x), maxX = std::max(maxX, s.x);
    }
    EXPECT_NEAR(cx - half, minX, 0.01f);
    float last = 100 - 8 * 15 * 0.5f + 7 * 15, lastY = 712;
    Screen(&last, &lastY);
    EXPECT_NEAR(last + half, maxX, 0.01f);

    // Now 250 of its 500 ms have passed, so both flashes are live and each text gets its own draw,
    // lives first.
    frame.scoreFlashStart = NOW - 250;
    Draw();
    EXPECT_EQ((std::vector<uint64_t>{16, 22}), DrawnPrimitives());  // and "Score: 1250": 11
}

TEST_F(HudTest, FadingPageDrawsTheVeilAndTheSlidingPictureInstead)
{
    frame.menus.mainOpen = true;
    // The fade takes 500 ms, so 250 ms is half. The veil's alpha peaks at 80: half gives 40
    // (0x28), and 100 ms gives 16 (0x10) further down.
    frame.menus.mainOpenTime = NOW - 250;  // f = 0.5
    frame.menuBackground = picture;
    Draw();
    EXPECT_TRUE(out.printed.empty());
    EXPECT_EQ((std::vector<uint64_t>{2, 2}), DrawnPrimitives());
    // The veil is drawn first: vertices 0 to 3 are its quad, 4 to 7 the picture's.
    std::vector<ScreenVertex> v = AllLockedVertices();
    ASSERT_EQ(8u, v.size());
    Viewport viewport;
    device->GetViewport(&viewport);
    EXPECT_EQ(0x28000102u, v[0].colour);
    float maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i)
        maxX = std::max(maxX, v[i].x), maxY = std::max(maxY, v[i].y);
    EXPECT_FLOAT_EQ((float)viewport.width, maxX);
    EXPECT_FLOAT_EQ((float)viewport.height, maxY);
    // 512 x 256 centred, 48 units above its place, half faded.
    float x0 = 256, y0 = -48, x1 = 768, y1 = 208;
    Screen(&x0, &y0);
    Screen(&x1, &y1);
    float minX = v[4].x, minY = v[4].y;
    maxX = v[4].x, maxY = v[4].y;
    for (int i = 4; i < 8; ++i) {
        // Half of 255 is 127.5, cut down to 0x7F.
        EXPECT_EQ(0x7FFFFFFFu, v[i].colour);
        minX = std::min(minX, v[i].x), maxX = std::max(maxX, v[i].x);
        minY = std::min(minY, v[i].y), maxY = std::max(maxY, v[i].y);
    }
    EXPECT_FLOAT_EQ(x0, minX);
    EXPECT_FLOAT_EQ(x1, maxX);
    EXPECT_FLOAT_EQ(y0, minY);
    EXPECT_FLOAT_EQ(y1, maxY);

    // Without the picture only the veil; a level-screen page fades from its
    // own open time; 600 ms after the later close, the play information.
    frame.menuBackground = -1;
    frame.menus.mainOpen = false;
    frame.menus.levelOpen = true;
    // mainOpenTime still says 250 ms ago, so a veil alpha of 0x10 rather than 0x28 proves that the
    // level page's own time is used.
    frame.menus.levelOpenTime = NOW - 100;
    Draw();
    EXPECT_EQ((std::vector<uint64_t>{2}), DrawnPrimitives());
    EXPECT_EQ(0x10000102u, AllLockedVertices()[0].colour);
    frame.menus.levelOpen = false;
    // The later of the two closes counts: main closed 600 ms ago, but level only 400, so the texts
    // stay away.
    frame.menus.levelCloseTime = NOW - 400;
    frame.menus.mainCloseTime = NOW - 600;
    Draw();
    EXPECT_TRUE(out.printed.empty());
    // The limit is inclusive: at exactly 500 ms the texts are back.
    frame.menus.levelCloseTime = NOW - 500;
    Draw();
    // Three in total means that none of the earlier draws printed.
    EXPECT_EQ(3u, out.printed.size());
}

TEST_F(HudTest, CoveringPageDrawsNothing)
{
    frame.coveringPage = true;
    frame.heroState = 2;
    frame.icon = icon;
    Draw();
    EXPECT_TRUE(out.printed.empty());
    // Stricter than drawing nothing: the device must not receive even a state change.
    EXPECT_TRUE(fake->calls.empty());
}
