// The console's view on the fake device: background, rows, input line,
// cursor, marker row and the closed console's overlay.
#include <memory>

#include "console.h"
#include "consoleview.h"
#include "event.h"
#include "text_fixture.h"

namespace {

// Tests set this to pick the blink half: at 0x100 the cursor is drawn, at 0 it is not.
uint32_t viewClock = 0;
uint32_t ViewClock() { return viewClock; }

struct Glyph
{
    float x, y;
};

class ConsoleViewTest : public TextTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the device, batch and text service passed to the
        // view below belong to it.
        TextTest::SetUp();
        console.reset(new Console);
        console->Init(640, 480);
        view.Init(device, batch.get(), &text, ViewClock);
        console->SetDrawer(&view);
        viewClock = 0;
    }
    void Open()
    {
        // Gaining focus is what opens the console here. A failed ASSERT in this helper leaves only
        // the helper, so the calling test would still run on.
        Event e = {};
        e.type = EVENT_FOCUS_GAINED;
        console->OnEvent(&e);
        ASSERT_EQ(Console::STATE_OPEN, console->State());
    }
    // Top-left corners of the glyph quads of one colour (shadows are black).
    std::vector<Glyph> GlyphsOf(const std::vector<ScreenVertex>& v, uint32_t colour)
    {
        // Four vertices make one quad and the first stands for it; the loop bound ignores an
        // incomplete quad at the end.
        std::vector<Glyph> out;
        for (size_t i = 0; i + 3 < v.size(); i += 4)
            if (v[i].colour == colour)
                out.push_back(Glyph{v[i].x, v[i].y});
        return out;
    }

    std::unique_ptr<Console> console;
    ConsoleView view;
};

}  // namespace

TEST_F(ConsoleViewTest, OpenConsoleDrawsBackgroundRowsAndTheCyanInputLine)
{
    console->Print("hi\n");
    Open();
    viewClock = 0x100;  // cursor shown
    fake->ClearCalls();
    console->Draw();
    std::vector<ScreenVertex> v = AllLockedVertices();
    ASSERT_GE(v.size(), 4u);
    // The background is the first quad, stored from its left-bottom corner: v[0] is at y 240, v[1]
    // at the top and v[2] at the right edge, so it covers the upper half of the 480 lines.
    EXPECT_EQ((uint32_t)ConsoleView::BACKGROUND, v[0].colour);
    EXPECT_EQ(0.0f, v[1].y);
    EXPECT_EQ(640.0f, v[2].x);
    EXPECT_EQ(240.0f, v[0].y);

    std::vector<Glyph> input = GlyphsOf(v, ConsoleView::INPUT_COLOUR);
    ASSERT_EQ(1u, input.size());  // the cursor of an empty line
    EXPECT_FLOAT_EQ(240 - 28 - 0.5f, input[0].y);
    EXPECT_GT(input[0].x, 10.0f - 0.5f);
    EXPECT_LT(input[0].x, 20.0f);

    std::vector<Glyph> rows = GlyphsOf(v, ConsoleView::TEXT_COLOUR);
    ASSERT_EQ(2u, rows.size());
    // Rows are 14 pixels high: this one starts at 198, directly above the input row at 212, and
    // glyph quads sit half a pixel higher, at 197.5.
    EXPECT_FLOAT_EQ(240 - 42 - 0.5f, rows[0].y);
    EXPECT_LT(rows[0].x, 20.0f);
    EXPECT_GT(rows[1].x, 20.0f - 0.5f);
    EXPECT_LT(rows[1].x, 30.0f);

    // The font is the console's; states are back where they were.
    EXPECT_STREQ("tahoma_11_1_0", text.GetFont(-1)->key.text());
    EXPECT_EQ(1, device->GetDepthMode());
    EXPECT_EQ(0, device->GetBlendMode());

    // Typed text, and the blank half of the blink.
    console->OnKey('o');
    console->OnKey('k');
    viewClock = 0;
    fake->ClearCalls();
    console->Draw();
    EXPECT_EQ(2u, GlyphsOf(AllLockedVertices(), ConsoleView::INPUT_COLOUR).size());
}

TEST_F(ConsoleViewTest, ScrolledBackViewShowsTheMarkerRowAndMovesTheTextUp)
{
    // Forty rows are more than the view can show, so page up has somewhere to scroll to.
    for (int i = 0; i < 40; ++i)
        console->Print("row\n");
    Open();
    console->OnKey(29);  // page up
    ASSERT_TRUE(console->ScrolledBack());
    fake->ClearCalls();
    console->Draw();
    std::vector<Glyph> white = GlyphsOf(AllLockedVertices(), ConsoleView::TEXT_COLOUR);
    int marker = 0, text = 0;
    float highestText = 1000;
    for (const Glyph& g : white) {
        // The marker row lies at 201.5, four pixels below where the newest text row would be.
        // These values are exact in binary, so == is reliable.
        if (g.y == 240 - 42 + 4 - 0.5f)
            ++marker;
        else
            ++text;
        if (g.y != 240 - 42 + 4 - 0.5f && g.y < highestText)
            highestText = g.y;
    }
    // One marker in every four columns, rounded up: 80 columns would give 20, 81 would give 21.
    EXPECT_EQ((console->Columns() + 3) / 4, marker);
    // 240 / 14 - 2 - 1 = 14 rows of "row" after the marker.
    EXPECT_EQ(14 * 3, text);
    EXPECT_FLOAT_EQ(240 - 56 - 13 * 14 - 0.5f, highestText);
}

TEST_F(ConsoleViewTest, ClosedConsoleDrawsOnlyItsOverlay)
{
    console->Print("one\ntwo\n");
    fake->ClearCalls();
    console->Draw();
    EXPECT_TRUE(fake->calls.empty());
    console->Execute("/con_Debug on");
    ASSERT_TRUE(console->DebugOverlay());
    fake->ClearCalls();
    console->Draw();
    std::vector<Glyph> white = GlyphsOf(AllLockedVertices(), ConsoleView::TEXT_COLOUR);
    // Two words of three glyphs: the newest row is drawn first, so white[0] starts "two" and
    // white[3] starts "one".
    ASSERT_EQ(6u, white.size());
    EXPECT_FLOAT_EQ(70 - 0.5f, white[0].y);  // the newest row lowest
    EXPECT_FLOAT_EQ(56 - 0.5f, white[3].y);
    EXPECT_LT(white[0].x, 13.0f);
}

TEST_F(ConsoleViewTest, DisabledConsoleDrawsNothing)
{
    // This console never gets Init, so even with a drawer set its Draw must make no device call.
    Console disabled;
    disabled.SetDrawer(&view);
    fake->ClearCalls();
    disabled.Draw();
    EXPECT_TRUE(fake->calls.empty());
}
