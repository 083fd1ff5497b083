// Menu lines: the size animation, the text change with its per-character
// heights, and the help pages' texts.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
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
        EXPECT_FLOAT_EQ(160, help.lines[1].x);
        EXPECT_FLOAT_EQ(740, help.lines[1].y);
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

// The help font as the text service makes it (Tahoma bold, 20 points at the
// display's pixels per inch, character set 0): each glyph's width and the
// line height are its GDI extents, as the service's glyph table keeps them.
class HelpFontMetrics
{
public:
    HelpFontMetrics()
    {
        HDC dc = CreateCompatibleDC(nullptr);
        int height = -(GetDeviceCaps(dc, LOGPIXELSY) * 20 / 72);
        HFONT font = CreateFontA(height, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, VARIABLE_PITCH, "Tahoma");
        HGDIOBJ old = SelectObject(dc, font);
        for (int c = 32; c < 127; ++c) {
            char ch = (char)c;
            SIZE extent = {0, 0};
            GetTextExtentPoint32A(dc, &ch, 1, &extent);
            m_width[c] = (float)extent.cx;
            m_widest = m_widest > extent.cx ? m_widest : (float)extent.cx;
            m_height = m_height > extent.cy ? m_height : (float)extent.cy;
        }
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
    }

    struct Box
    {
        float left, top, right, bottom;
        bool Overlaps(const Box& o) const
        {
            return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
        }
        void Add(const Box& o)
        {
            left = std::min(left, o.left);
            top = std::min(top, o.top);
            right = std::max(right, o.right);
            bottom = std::max(bottom, o.bottom);
        }
    };

    // Where a printed text can reach: centring measures a space as an "A"
    // (wider than the space drawn), the drop shadow reaches a tenth of a
    // glyph further right and down, and glyph quads start half a unit early.
    Box TextBox(float x, float y, const std::string& text, float scale, bool centred) const
    {
        float width = 0;
        for (size_t k = 0; k < text.size(); ++k) {
            unsigned char c = (unsigned char)text[k];
            if (c == '^')
                ++k;
            else if (c >= 32 && c < 127)
                width += m_width[c == ' ' ? 'A' : c];
        }
        float w = width * scale, h = m_height * scale;
        float left = centred ? x - w / 2 : x, top = centred ? y - h / 2 : y;
        return Box{left - 0.5f, top - 0.5f, left + w + 0.1f * m_widest * scale, top + h * 1.1f};
    }
    float Height() const { return m_height; }

private:
    float m_width[127] = {};
    float m_widest = 0, m_height = 0;
};

std::string Describe(const HelpFontMetrics::Box& b)
{
    return "(" + std::to_string(b.left) + ", " + std::to_string(b.top) + ")-(" + std::to_string(b.right) + ", " +
           std::to_string(b.bottom) + ")";
}

// Every box a help page's menu line takes while each of its items is
// selected in turn, over a whole period of the sway (the selected line grows
// to one and a half and sways by up to 4 units and a tenth of its size).
std::vector<std::pair<std::string, HelpFontMetrics::Box>> HelpItemBoxes(int helpPage, const HelpFontMetrics& font)
{
    FakeMenuHost host;
    FakePainter painter;
    Menu menu{host, painter};
    menu.ShowPage(PAGE_MAIN);
    menu.Activate(ITEM_HELP);
    for (int i = 0; i < helpPage; ++i)
        menu.Activate(ITEM_HELP_NEXT);
    std::vector<std::pair<std::string, HelpFontMetrics::Box>> boxes;
    host.dt = 40;
    for (int index = 0; index < menu.VisibleCount(); ++index) {
        menu.SetSelection(menu.VisibleId(index));
        for (int t = 0; t < 16000; t += host.dt) {
            host.now = 1000 + (unsigned)t;
            painter.Clear();
            menu.Render();
            for (const DrawnText& drawn : painter.texts) {
                HelpFontMetrics::Box box = font.TextBox(drawn.x, drawn.y, drawn.text, drawn.scale, true);
                auto known =
                    std::find_if(boxes.begin(), boxes.end(), [&](const auto& b) { return b.first == drawn.text; });
                if (known == boxes.end())
                    boxes.push_back({drawn.text, box});
                else
                    known->second.Add(box);
            }
        }
    }
    return boxes;
}

// The corner picture covers (768, 736)-(1024, 768) of every frame, and the
// help page's menu lines ("<<<<", ">>>>", "To Main Menu") stand below its
// texts: no text of a page, the site line among them, runs under either,
// whichever line is selected.
TEST(HelpPageTest, NoLineRunsUnderTheCornerPictureOrTheMenuLines)
{
    HelpFontMetrics font;
    ASSERT_GT(font.Height(), 0) << "no help font";
    const HelpFontMetrics::Box corner = {768, 736, 1024, 768};
    for (int page = 0; page < 4; ++page) {
        RecordingHelp help;
        DrawHelpPageWith(help, page);
        std::vector<std::pair<std::string, HelpFontMetrics::Box>> items = HelpItemBoxes(page, font);
        ASSERT_EQ(page == 0 || page == 3 ? 2u : 3u, items.size()) << "page " << page + 1;
        for (const RecordingHelp::Line& line : help.lines) {
            HelpFontMetrics::Box box = font.TextBox(line.x, line.y, line.text, 1.0f, line.centred);
            EXPECT_FALSE(box.Overlaps(corner))
                << "page " << page + 1 << ": \"" << line.text << "\" at " << Describe(box);
            for (const auto& item : items)
                EXPECT_FALSE(box.Overlaps(item.second))
                    << "page " << page + 1 << ": \"" << line.text << "\" at " << Describe(box) << " under \""
                    << item.first << "\" at " << Describe(item.second);
        }
    }
}

}  // namespace
