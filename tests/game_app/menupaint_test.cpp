// The Game's drawing of its menus, help pictures and splash screens on the
// recording fake Direct3D 8: the glyph and glow quads of a menu page, the
// picture and corner quads of a splash frame and DrawPicture's corners.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <set>

#include "game.h"
#include "levelflow.h"
#include "menu.h"
#include "text.h"
#include "text_fixture.h"

namespace {

class PaintGame : public Game
{
public:
    void Attach(RenderDevice* device, QuadBufferSource* buffers)
    {
        m_device = device;
        Quads()->Init(device, buffers);
        Text()->Init(device, Quads());
    }
    void Detach()
    {
        Text()->ReleaseFonts();
        Text()->Init(nullptr, nullptr);
        Quads()->Init(nullptr, nullptr);
        m_device = nullptr;
    }
};

struct Box
{
    float x0, y0, x1, y1;
};

// The bounding box of the four vertices of quad q.
Box QuadBox(const std::vector<ScreenVertex>& v, size_t q)
{
    Box b = {v[4 * q].x, v[4 * q].y, v[4 * q].x, v[4 * q].y};
    for (size_t i = 4 * q; i < 4 * q + 4; ++i) {
        b.x0 = std::min(b.x0, v[i].x);
        b.y0 = std::min(b.y0, v[i].y);
        b.x1 = std::max(b.x1, v[i].x);
        b.y1 = std::max(b.y1, v[i].y);
    }
    return b;
}

class MenuPaintTest : public TextTest
{
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        ASSERT_TRUE(WriteHandMadeCache("tahoma_20_1_0", 20, 1));
        game.Attach(device, &buffers);
        fake->ClearCalls();
    }
    void TearDown() override
    {
        game.Detach();
        TextTest::TearDown();
    }
    // A virtual-screen rectangle in back-buffer pixels.
    Box Screen(float x0, float y0, float x1, float y1)
    {
        device->VirtualToScreen(&x0, &y0);
        device->VirtualToScreen(&x1, &y1);
        return Box{x0, y0, x1, y1};
    }
    // The quads of the locked vertices whose first vertex has colour.
    std::vector<size_t> QuadsOfColour(const std::vector<ScreenVertex>& v, uint32_t colour)
    {
        std::vector<size_t> out;
        for (size_t q = 0; q + 1 <= v.size() / 4; ++q)
            if (v[4 * q].colour == colour)
                out.push_back(q);
        return out;
    }
    void ExpectBox(const Box& want, const Box& got)
    {
        EXPECT_NEAR(want.x0, got.x0, 0.01f);
        EXPECT_NEAR(want.y0, got.y0, 0.01f);
        EXPECT_NEAR(want.x1, got.x1, 0.01f);
        EXPECT_NEAR(want.y1, got.y1, 0.01f);
    }

    PaintGame game;
};

TEST_F(MenuPaintTest, MainPageDrawsItemTextsAndTheGlowBand)
{
    Menu* menu = game.MainMenu();
    ASSERT_NE(nullptr, menu);
    menu->ShowPage(PAGE_MAIN);
    fake->ClearCalls();
    menu->Render();
    std::vector<ScreenVertex> v = AllLockedVertices();

    // The band: one sprite per character of the selected "New Game", in the
    // colour of selection index 0 (j = 0).
    std::vector<size_t> band = QuadsOfColour(v, 0xFFDDCB92u);
    EXPECT_EQ(8u, band.size());
    // Every visible item prints: the selected one in the selected colour,
    // the others unselected, each glyph behind its shadow.
    size_t selected = QuadsOfColour(v, game.m_menuSelectedClr).size();
    size_t unselected = QuadsOfColour(v, game.m_menuUnselectedClr).size();
    size_t shadows = QuadsOfColour(v, 0xFF111111u).size();
    EXPECT_GE(selected, 7u);  // "New Game", its space may draw
    EXPECT_LE(selected, 8u);
    EXPECT_GT(unselected, 20u);
    EXPECT_EQ(selected + unselected, shadows);
    // The selected text is centred near its item's place.
    Box first = QuadBox(v, QuadsOfColour(v, game.m_menuSelectedClr).front());
    Box item = Screen(0, 0, 512, menu->Item(1).DrawnY());
    EXPECT_LT(first.x0, item.x1);
    EXPECT_NEAR(item.y1, (first.y0 + first.y1) * 0.5f, 30.0f);
}

TEST_F(MenuPaintTest, HelpPageDrawsItsPictureAndRetriesAMissingHelpPicture)
{
    game.m_texOystress = "data\\missing\\oystress.bmp";
    for (int frame = 0; frame < 2; ++frame) {
        render2dLog.clear();
        fake->ClearCalls();
        game.DrawHelpPage(0);
        // The picture comes after the texts: the oyster's 120 x 120 square,
        // drawn untextured while its file cannot be loaded.
        std::vector<ScreenVertex> v = LastLockedVertices();
        ASSERT_EQ(4u, v.size());
        ExpectBox(Screen(500, 300, 620, 420), QuadBox(v, 0));
        EXPECT_EQ(0xFFFFFFFFu, v[0].colour);
        bool tried = false;
        for (const std::string& line : render2dLog)
            tried = tried || line.find("oystress.bmp") != std::string::npos;
        EXPECT_TRUE(tried) << "frame " << frame;
    }
}

TEST_F(MenuPaintTest, DrawPictureCorners)
{
    const struct
    {
        float x, y, size;
    } cases[] = {{100, 200, 60}, {0, 0, 1024}, {480, 500, 60}};
    for (const auto& c : cases) {
        fake->ClearCalls();
        game.DrawPicture(c.x, c.y, c.size, 0xFF808080u);
        std::vector<ScreenVertex> v = AllLockedVertices();
        ASSERT_EQ(4u, v.size());
        ExpectBox(Screen(c.x, c.y, c.x + c.size, c.y + c.size), QuadBox(v, 0));
        EXPECT_EQ(0xFF808080u, v[0].colour);
    }
}

TEST_F(MenuPaintTest, SplashFrameDrawsThePictureAndTheCorner)
{
    // One 100 ms showing draws at least one frame (the first comes after
    // one 50 ms sleep).
    game.ShowSplash(-1, -1, 512, 32, 100, 50);
    std::vector<ScreenVertex> v = AllLockedVertices();
    ASSERT_GE(v.size(), 8u);
    ExpectBox(Screen(256, 368, 768, 400), QuadBox(v, 0));
    EXPECT_EQ(0x00FFFFFFu, v[0].colour & 0x00FFFFFFu);
    ExpectBox(Screen(768, 736, 1024, 768), QuadBox(v, 1));
    EXPECT_EQ(0xFFFFFFFFu, v[4].colour);
}

}  // namespace
