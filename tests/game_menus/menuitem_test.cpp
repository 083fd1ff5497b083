// Menu lines: the size animation, the text change with its per-character
// heights, and the help pages' texts.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "menu_fakes.h"

namespace {

// At time 0 the sway adds nothing to x and the scale, 4 to y.
const unsigned T0 = 0;

TEST(MenuItemTest, GrowsOverTheSelectTimeAndShrinksBack)
{
    MenuItem item;
    item.SetBase(512, 384, 1.0f);
    item.SetSelected(true, 800);
    item.Update(0, T0);
    EXPECT_FLOAT_EQ(1.0f, item.DrawnScale());
    EXPECT_FLOAT_EQ(512.0f, item.DrawnX());
    EXPECT_FLOAT_EQ(388.0f, item.DrawnY());
    item.Update(400, T0);
    EXPECT_FLOAT_EQ(1.25f, item.DrawnScale());
    item.Update(400, T0);
    EXPECT_FLOAT_EQ(1.5f, item.DrawnScale());
    item.Update(400, T0);
    EXPECT_FLOAT_EQ(1.5f, item.DrawnScale());
    item.SetSelected(false, 800);
    item.Update(200, T0);
    EXPECT_FLOAT_EQ(1.375f, item.DrawnScale());
    item.Update(600, T0);
    EXPECT_FLOAT_EQ(1.0f, item.DrawnScale());
    // The animation has ended: the base scale is used again.
    item.SetBase(512, 384, 2.0f);
    item.Update(16, T0);
    EXPECT_FLOAT_EQ(2.0f, item.DrawnScale());

    MenuItem instant;
    instant.SetBase(0, 0, 1.0f);
    instant.SetSelected(true, 0);
    instant.Update(0, T0);
    EXPECT_FLOAT_EQ(1.5f, instant.DrawnScale());
    instant.SetSelected(false, 0);
    instant.Update(0, T0);
    EXPECT_FLOAT_EQ(1.0f, instant.DrawnScale());
}

TEST(MenuItemTest, SwayIsTheSameForEveryLine)
{
    uint32_t bits;
    memcpy(&bits, &MENU_SWAY_RATE, sizeof(bits));
    EXPECT_EQ(0x39D1B718u, bits);
    // Late in a long run one step of the rate moves the angle by a visible
    // amount: at 1338012345 ms the angle is 535204.9375 (535204.875 with
    // the step below), so x = 100 + 4 sin a and y = 200 + 4 cos a.
    struct
    {
        unsigned now;
        float x, y, scale;
    } cases[] = {
        {5000, 103.63719f, 198.33541f, 1.0909297f},
        {1338012345u, 99.71448f, 196.01020f, 1.0071381f},
    };
    for (const auto& c : cases) {
        for (float base : {0.0f, 2.0f}) {
            MenuItem item;
            item.SetBase(100, 200, 1.0f + base);
            item.Update(16, c.now);
            EXPECT_NEAR(c.x, item.DrawnX(), 0.01f) << c.now;
            EXPECT_NEAR(c.y, item.DrawnY(), 0.01f) << c.now;
            EXPECT_NEAR(c.scale + base, item.DrawnScale(), 0.001f) << c.now;
        }
    }
}

TEST(MenuItemTest, TextChangeShrinksOnlyTheChangedCharacters)
{
    FakePainter painter;
    MenuItem item;
    item.SetBase(512, 384, 1.0f);
    item.SetTextNow("Music-----+-----");
    item.SetText(item.NewText(), "Music------+----", 200);
    item.Update(100, T0);
    item.Draw(painter);
    ASSERT_EQ(1u, painter.texts.size());
    EXPECT_EQ("Music-----+-----", painter.texts[0].text);
    std::vector<float> expected(16, 1.0f);
    expected[10] = expected[11] = 0.5f;
    EXPECT_EQ(expected, painter.texts[0].heights);
    item.Update(100, T0);
    painter.Clear();
    item.Draw(painter);
    EXPECT_EQ("Music------+----", painter.texts[0].text);
    EXPECT_TRUE(painter.texts[0].heights.empty());
    EXPECT_FALSE(item.Changing());

    // SetTextNow during a change shows the new text at full height.
    item.SetText(item.NewText(), "Music-------+---", 200);
    item.Update(50, T0);
    item.SetTextNow("Sound+----------");
    painter.Clear();
    item.Draw(painter);
    EXPECT_EQ("Sound+----------", painter.texts[0].text);
    for (float h : painter.texts[0].heights) {
        EXPECT_FLOAT_EQ(1.0f, h);
    }
    item.Update(200, T0);
    EXPECT_FALSE(item.Changing());
    EXPECT_STREQ("Sound+----------", item.OldText().text());
}

class RecordingHelp : public HelpPainter
{
public:
    struct Line
    {
        float x, y;
        std::string text;
        bool centred;
    };
    std::vector<Line> lines;
    std::vector<HelpPictureSpot> pictures;
    void PrintHelpText(float x, float y, const char* text, bool centred) override
    {
        lines.push_back({x, y, text, centred});
    }
    void DrawHelpPicture(int picture, float x, float y, float size) override
    {
        pictures.push_back({picture, x, y, size});
    }
};

TEST(HelpPageTest, TextsPositionsAndPictures)
{
    int counts[4] = {11, 9, 9, 8};
    int pictureCounts[4] = {1, 1, 3, 4};
    for (int page = 0; page < 4; ++page) {
        RecordingHelp help;
        DrawHelpPageWith(help, page);
        ASSERT_EQ((size_t)counts[page] + 2, help.lines.size());
        EXPECT_EQ("^2Page " + std::to_string(page + 1) + "/4", help.lines[0].text);
        EXPECT_FLOAT_EQ(890, help.lines[0].x);
        EXPECT_FLOAT_EQ(10, help.lines[0].y);
        EXPECT_FALSE(help.lines[0].centred);
        EXPECT_FLOAT_EQ(532, help.lines[1].x);
        EXPECT_FLOAT_EQ(704, help.lines[1].y);
        EXPECT_TRUE(help.lines[1].centred);
        EXPECT_EQ((size_t)pictureCounts[page], help.pictures.size());
    }
    RecordingHelp help;
    DrawHelpPageWith(help, 1);
    EXPECT_EQ("Unfortunately, there are some bad news -- ^4pirates!", help.lines[3].text);
    EXPECT_FLOAT_EQ(150, help.lines[3].y);
    EXPECT_EQ("^4Pirate >>>>", help.lines[6].text);
    EXPECT_FLOAT_EQ(400, help.lines[6].x);
    EXPECT_EQ(HELP_PICTURE_EVIL, help.pictures[0].picture);
    EXPECT_FLOAT_EQ(250, help.pictures[0].y);
    EXPECT_FLOAT_EQ(120, help.pictures[0].size);

    int count = 0;
    const HelpText* texts = HelpPageTexts(0, &count);
    EXPECT_STREQ("And all the treasures of a our little oyster was scattered around", texts[9].text);
    texts = HelpPageTexts(3, &count);
    EXPECT_STREQ("^2Speed >>>>", texts[7].text);
    EXPECT_FLOAT_EQ(530, texts[7].y);
    const HelpPictureSpot* spots = HelpPagePictures(3, &count);
    EXPECT_EQ(HELP_PICTURE_SPEED_UP, spots[3].picture);
    EXPECT_FLOAT_EQ(500, spots[3].y);
    EXPECT_EQ(nullptr, HelpPageTexts(4, &count));
    EXPECT_EQ(0, count);
    RecordingHelp none;
    DrawHelpPageWith(none, -1);
    EXPECT_TRUE(none.lines.empty());
}

// The corner picture covers (768, 736)-(1024, 768) of every frame. The
// help font (Tahoma 20 bold) has no glyph wider than 20 or taller than 40
// virtual units, and the drop shadow reaches a tenth of a glyph further:
// every centred line's box by those bounds stays clear of the picture.
TEST(HelpPageTest, NoLineRunsUnderTheCornerPicture)
{
    const float GLYPH_WIDTH = 20, GLYPH_HEIGHT = 40, SHADOW = 1.1f;
    const float CORNER_LEFT = 768, CORNER_TOP = 736;
    for (int page = 0; page < 4; ++page) {
        RecordingHelp help;
        DrawHelpPageWith(help, page);
        for (const RecordingHelp::Line& line : help.lines) {
            if (!line.centred)
                continue;
            int glyphs = 0;
            for (size_t k = 0; k < line.text.size(); ++k) {
                if (line.text[k] == '^')
                    ++k;
                else
                    ++glyphs;
            }
            float right = line.x + glyphs * GLYPH_WIDTH * SHADOW / 2;
            float bottom = line.y + GLYPH_HEIGHT * SHADOW / 2;
            EXPECT_TRUE(right < CORNER_LEFT || bottom < CORNER_TOP)
                << "page " << page + 1 << ": \"" << line.text << "\" reaches " << right << "," << bottom;
        }
    }
}

}  // namespace
