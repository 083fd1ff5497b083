// The skin server on the recording fake device: the schema's attributes,
// orders and conditions with their log lines, the quads of DrawQuad,
// DrawFrame, DrawButton and DrawBar (clip, texture coordinates, colours),
// and the station's resources (cursor script, captions, strings).
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gfxserver.h"
#include "gui_fixture.h"
#include "image_fixtures.h"
#include "quadbatch.h"
#include "stringkvx.h"
#include "vfs.h"
#include "widgets.h"

namespace {

// Indexed by the SKIN_ piece constants, like PIECE_ATTRIBUTES below: entry i of both tables
// belongs to the same piece, so a change of order must be made in both.
const char* const PIECE_FILES[SKIN_PIECE_COUNT] = {
    "back.tga", "top.tga", "bottom.tga", "left.tga", "right.tga", "tl.tga",  "tr.tga",  "bl.tga",
    "br.tga",   "bcu.tga", "bcd.tga",    "bru.tga",  "brd.tga",   "blu.tga", "bld.tga",
};
const char* const PIECE_ATTRIBUTES[SKIN_PIECE_COUNT] = {
    "background",    "top",        "bottom",       "left",        "right",
    "topleft",       "topright",   "bottomleft",   "bottomright", "btnCenterUp",
    "btnCenterDown", "btnRightUp", "btnRightDown", "btnLeftUp",   "btnLeftDown",
};

// The key under which GetText finds a string id. The CRC starts from 0xFFFF and leaves out the
// terminating zero; an empty id has a key too.
uint16_t IdKey(const char* text) { return Crc16(0xFFFF, text, (unsigned)strlen(text)); }

bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    // Matches anywhere in a line, so the expected text may leave out what the log puts around it.
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

DrawContext Context(Rect placement, Rect clip)
{
    DrawContext c;
    c.flags = 0;
    c.placement = placement;
    c.clip = clip;
    return c;
}

}  // namespace

// Binds the global gfxServer to a batch on the fixture's device and records the quads it draws, so
// tests can check geometry, texture and colour without reading pixels.
class SkinTest : public GuiTest
{
protected:
    void SetUp() override
    {
        // The base comes first: the vertex buffers need its device, and the piece files need its
        // entered folder.
        GuiTest::SetUp();
        ASSERT_TRUE(buffers.Create(device));
        batch.Init(device, &buffers);
        gfxServer.Bind(device, &batch, nullptr, 0);
        // The recorder appends to quads, so a test that draws several times clears the list itself
        // or indexes into the whole run.
        gfxServer.SetRecorder(&quads);
        for (int i = 0; i < SKIN_PIECE_COUNT; ++i) {
            // Widths run from 16 for the background to 128 for index 14, so a texture repeat
            // worked out from the wrong piece gives a wrong number.
            int w = 16 + 8 * i;  // every piece its own size
            WriteFileBytes(Path(PIECE_FILES[i]),
                           MakeTga(w, 32, 32, false, [i](int, int) { return 0xFF000000u | (uint32_t)(i * 10); }));
        }
    }
    void TearDown() override
    {
        // gfxServer is global and outlives the fixture: it must let go of quads and batch before
        // they are destroyed, and of its textures while the device still exists.
        gfxServer.SetRecorder(nullptr);
        gfxServer.ReleaseTextures();
        buffers.Release(device);
        gfxServer.Bind(nullptr, nullptr, nullptr, 0);
        GuiTest::TearDown();
    }

    // A schema whose "schema" element carries these attributes.
    std::string Schema(const std::map<std::string, std::string>& attributes)
    {
        // The map writes the attributes in name order, not in piece order. Values go in unescaped,
        // so they must hold no quotes or markup.
        std::string text = "<resource><schema";
        for (const auto& a : attributes)
            text += " " + a.first + "=\"" + a.second + "\"";
        return text + " /></resource>";
    }
    std::map<std::string, std::string> AllPieces()
    {
        std::map<std::string, std::string> a;
        for (int i = 0; i < SKIN_PIECE_COUNT; ++i)
            a[PIECE_ATTRIBUTES[i]] = Path(PIECE_FILES[i]);
        return a;
    }
    bool LoadSchema(const std::map<std::string, std::string>& attributes)
    {
        // Overwrites the file of an earlier call, so one test can load several schemas in a row.
        Write("schema.xml", Schema(attributes));
        return gfxServer.Create(Path("schema.xml").c_str());
    }
    std::string Loaded(int piece)
    {
        TextureHandle t = gfxServer.Texture(piece);
        // A negative handle means that the piece has no texture; the empty name lets callers
        // compare it like any other.
        if (t < 0)
            return "";
        String name;
        device->GetTextureName(&t, name);
        return name.text();
    }

    QuadVertexBuffers buffers;
    QuadBatch batch;
    std::vector<SkinQuad> quads;
};

// Each case takes one attribute at most out of a full schema. The pieces that depend on it must
// stay unloaded as well, although their own attributes and files are there.
TEST_F(SkinTest, SchemaLoadsPiecesUnderTheirConditions)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> removed;
        // Piece indexes, including the removed piece itself: without left, right is expected to be
        // missing too.
        std::vector<int> expectedMissing;
        bool buttonsLine;
    } cases[] = {
        {"all", {}, {}, false},
        {"right without left", {"left"}, {SKIN_LEFT, SKIN_RIGHT}, false},
        {"bottom without top", {"top"}, {SKIN_TOP, SKIN_BOTTOM}, false},
        {"corners without topleft",
         {"topleft"},
         {SKIN_TOP_LEFT, SKIN_TOP_RIGHT, SKIN_BOTTOM_LEFT, SKIN_BOTTOM_RIGHT},
         false},
        {"no btnCenterUp",
         {"btnCenterUp"},
         {SKIN_BTN_CENTRE_UP, SKIN_BTN_CENTRE_DOWN, SKIN_BTN_RIGHT_UP, SKIN_BTN_RIGHT_DOWN, SKIN_BTN_LEFT_UP,
          SKIN_BTN_LEFT_DOWN},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> a = AllPieces();
        for (const char* r : c.removed)
            a.erase(r);
        // LogLines returns the whole log since SetUp, so the count taken here separates this
        // case's lines from those of earlier cases.
        size_t before = LogLines().size();
        EXPECT_TRUE(LoadSchema(a));
        for (int i = 0; i < SKIN_PIECE_COUNT; ++i) {
            bool missing = std::find(c.expectedMissing.begin(), c.expectedMissing.end(), i) != c.expectedMissing.end();
            if (missing)
                EXPECT_EQ("", Loaded(i)) << PIECE_ATTRIBUTES[i];
            else
                EXPECT_EQ(Path(PIECE_FILES[i]), Loaded(i)) << PIECE_ATTRIBUTES[i];
        }
        std::vector<std::string> lines = LogLines();
        std::vector<std::string> added(lines.begin() + (long)before, lines.end());
        // Compared in both directions: the line must appear without btnCenterUp and must stay away
        // in the other cases.
        EXPECT_EQ(c.buttonsLine, Contains(added, "Schema: " + Path("schema.xml") + " cannot find buttons records"));
    }
}

TEST_F(SkinTest, SchemaColoursAndSizes)
{
    struct Case
    {
        std::map<std::string, std::string> attributes;
        // In index order: default, selected, mouse-over.
        uint32_t colours[3];
        int bar, corner;
    } cases[] = {
        {{}, {0x90808080u, 0x90F0F0F0u, 0x90A0A0A0u}, 5, 32},
        {{{"clrSelected", "0"}, {"clrDefault", "ff112233"}, {"clrMouseover", "zz"}},
         {0xFF112233u, 0x90F0F0F0u, 0x90A0A0A0u},
         5,
         32},
        {{{"barWidth", "7"}, {"cornerSize", ""}}, {0x90808080u, 0x90F0F0F0u, 0x90A0A0A0u}, 7, 32},
        {{{"cornerSize", "16"}}, {0x90808080u, 0x90F0F0F0u, 0x90A0A0A0u}, 5, 16},
    };
    for (const Case& c : cases) {
        // The cases load one after another into the same server, so they also show that a load
        // starts from the built-in values: ff112233 from the second row is gone in the third, and
        // the bar width of 7 is back to 5 in the fourth.
        EXPECT_TRUE(LoadSchema(c.attributes));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.colours[i], gfxServer.Colour(i)) << i;
        EXPECT_EQ(c.bar, gfxServer.BarWidth());
        EXPECT_EQ(c.corner, gfxServer.CornerSize());
    }
}

// Goes through the stages at which reading can fail: opening, parsing, finding the root and
// finding the schema element. Each must return false with one log line naming the file.
TEST_F(SkinTest, BrokenSchemasLogOneLineAndLoadNothing)
{
    struct Case
    {
        const char* text;  // null: no file
        std::string line;
    } cases[] = {
        {nullptr, "SetSchema: ReadXmlFile: Cannot open file " + Path("schema.xml")},
        {"<resource><schema", "SetSchema: ReadXmlFile: Cannot parse file " + Path("schema.xml")},
        {"<other />", "GfxServer:: Create cannot find resources in " + Path("schema.xml")},
        {"<resource><skin /></resource>", "GfxServer:: Create cannot find schema in " + Path("schema.xml")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Takes away the file of the case before. The plain name reaches the same file as Path,
        // because the test runs inside its folder.
        remove("schema.xml");
        if (c.text)
            Write("schema.xml", c.text);
        size_t before = LogLines().size();
        EXPECT_FALSE(gfxServer.Create(Path("schema.xml").c_str()));
        std::vector<std::string> lines = LogLines();
        ASSERT_EQ(before + 1, lines.size());
        EXPECT_NE(std::string::npos, lines.back().find(c.line)) << lines.back();
        EXPECT_EQ(-1, gfxServer.Texture(SKIN_BACKGROUND));
    }
    // An empty name also fails, but without a log line.
    size_t before = LogLines().size();
    EXPECT_FALSE(gfxServer.Create(""));
    EXPECT_EQ(before, LogLines().size());
}

TEST_F(SkinTest, SecondCreateReleasesTheFirstTextures)
{
    EXPECT_TRUE(LoadSchema(AllPieces()));
    int live = fakeLiveTextures;
    EXPECT_TRUE(LoadSchema({{"background", Path("back.tga")}, {"btnCenterUp", Path("bcu.tga")}}));
    // The second schema names two pieces, so with 15 pieces the count falls by 13: the old set is
    // gone and two textures are loaded.
    EXPECT_EQ(live - (SKIN_PIECE_COUNT - 2), fakeLiveTextures);
    EXPECT_EQ(Path("back.tga"), Loaded(SKIN_BACKGROUND));
    EXPECT_EQ("", Loaded(SKIN_TOP));
    gfxServer.ReleaseTextures();
    EXPECT_EQ(live - SKIN_PIECE_COUNT, fakeLiveTextures);
}

// Needs no fixture: ClipQuad is static and works on the values passed in, and the local server is
// only asked for colours.
TEST(SkinQuadTest, ClipAndColourCases)
{
    DrawContext c = Context(Rect(100, 100, 300, 300), Rect(100, 100, 300, 300));
    SkinQuad q;
    // Wholly outside the clip, and touching it only at an edge.
    EXPECT_FALSE(GfxServer::ClipQuad(c, Rect(300, 0, 400, 50), 0, 0, 1, 1, &q));
    // Moved by the origin, x runs from 50 to 100. The clip begins at 100, so no width is left and
    // nothing may be drawn.
    EXPECT_FALSE(GfxServer::ClipQuad(c, Rect(-50, 0, 0, 50), 0, 0, 1, 1, &q));
    // Inside: moved by the origin, coordinates as given.
    ASSERT_TRUE(GfxServer::ClipQuad(c, Rect(10, 20, 30, 40), 0.25f, 0.5f, 0.75f, 1, &q));
    EXPECT_FLOAT_EQ(110, q.x0);
    EXPECT_FLOAT_EQ(140, q.y1);
    EXPECT_FLOAT_EQ(0.25f, q.u0);
    EXPECT_FLOAT_EQ(0.75f, q.u1);
    // Cut in half on the right: u1 halfway; a reversed v runs the same way.
    ASSERT_TRUE(GfxServer::ClipQuad(c, Rect(150, 0, 250, 100), 0.2f, 1, 0.6f, 0, &q));
    EXPECT_FLOAT_EQ(300, q.x1);
    EXPECT_FLOAT_EQ(0.2f, q.u0);
    EXPECT_FLOAT_EQ(0.4f, q.u1);
    EXPECT_FLOAT_EQ(1, q.v0);
    // Cut at the top by a quarter.
    ASSERT_TRUE(GfxServer::ClipQuad(Context(Rect(0, 0, 10, 10), Rect(0, 125, 1024, 768)), Rect(0, 100, 100, 200), 0, 0,
                                    1, 1, &q));
    EXPECT_FLOAT_EQ(125, q.y0);
    EXPECT_FLOAT_EQ(0.25f, q.v0);

    GfxServer skin;  // the table is empty until a schema is read
    struct Colour
    {
        // A value with something in its top byte is a colour and comes back unchanged, 0x01000000
        // being the smallest. A value such as 1 is a table index, and the empty table yields 0.
        uint32_t given, expected;
    } colours[] = {{0x80FFFFFFu, 0x80FFFFFFu}, {1, 0}, {0x01000000u, 0x01000000u}};
    for (const Colour& k : colours)
        EXPECT_EQ(k.expected, skin.ResolveColour(k.given)) << k.given;
}

TEST_F(SkinTest, TableColoursAndIndexesPastTheTable)
{
    EXPECT_TRUE(LoadSchema({{"clrDefault", "11223344"}, {"clrSelected", "55667788"}}));
    EXPECT_EQ(0x55667788u, gfxServer.ResolveColour(1));
    EXPECT_EQ(0u, gfxServer.ResolveColour(254));  // not set
    // Entry 255 answers with the default colour although no attribute names it, and an index past
    // the table, such as 300, gives the same.
    EXPECT_EQ(0x11223344u, gfxServer.ResolveColour(255));
    EXPECT_EQ(0x11223344u, gfxServer.ResolveColour(300));
    DrawContext c = Context(Rect(0, 0, 1024, 768), Rect(0, 0, 1024, 768));
    // DrawQuad has to resolve the index too; otherwise 300 itself would arrive as the colour.
    gfxServer.DrawQuad(c, Rect(0, 0, 10, 10), 300, 0, 0, 1, 1);
    ASSERT_EQ(1u, quads.size());
    EXPECT_EQ(0x11223344u, quads[0].colour);
}

TEST_F(SkinTest, FrameNinePiecesWithOwnTextures)
{
    ASSERT_TRUE(LoadSchema(AllPieces()));
    DrawContext c = Context(Rect(100, 50, 200, 150), Rect(0, 0, 1024, 768));
    // With its origin at 100, 50 the frame covers x from 100 to 300 and y from 50 to 200.
    ASSERT_TRUE(gfxServer.DrawFrame(c, Rect(0, 0, 200, 150), 1));
    ASSERT_EQ(9u, quads.size());
    // Background: 16 x 32 pixels on an 800 x 600 back buffer.
    const SkinQuad& b = quads[0];
    EXPECT_EQ(gfxServer.Texture(SKIN_BACKGROUND), b.texture);
    // Layout units are 1024 x 768, so a 16 pixel texture covers 16 * 1.28 = 20.48 units on the 800
    // pixel back buffer, and 200 units take about 9.77 repeats. Vertically, 32 pixels cover 40.96
    // units, about 3.66 repeats.
    EXPECT_FLOAT_EQ(200 / (16 * 1024.0f / 800), b.u1);
    EXPECT_FLOAT_EQ(150 / (32 * 768.0f / 600), b.v1);
    EXPECT_EQ(0x90F0F0F0u, b.colour);
    struct Piece
    {
        int texture;
        float x0, y0, x1, y1;
    } expected[] = {
        {SKIN_LEFT, 100, 82, 105, 168},     {SKIN_RIGHT, 295, 82, 300, 168},
        {SKIN_TOP, 132, 50, 268, 55},       {SKIN_BOTTOM, 132, 195, 268, 200},
        {SKIN_TOP_LEFT, 100, 50, 132, 82},  {SKIN_BOTTOM_LEFT, 100, 168, 132, 200},
        {SKIN_TOP_RIGHT, 268, 50, 300, 82}, {SKIN_BOTTOM_RIGHT, 268, 168, 300, 200},
    };
    for (int i = 0; i < 8; ++i) {
        const SkinQuad& q = quads[(size_t)i + 1];
        SCOPED_TRACE(i);
        EXPECT_EQ(gfxServer.Texture(expected[i].texture), q.texture);
        EXPECT_FLOAT_EQ(expected[i].x0, q.x0);
        EXPECT_FLOAT_EQ(expected[i].y0, q.y0);
        EXPECT_FLOAT_EQ(expected[i].x1, q.x1);
        EXPECT_FLOAT_EQ(expected[i].y1, q.y1);
        EXPECT_FLOAT_EQ(0, q.u0);
        // A v1 of 1 on the long side bars shows that they are stretched once, not tiled like the
        // background.
        EXPECT_FLOAT_EQ(1, q.v1);
    }
    // The recorder alone would not show that the quads were passed on to the device.
    EXPECT_LT(0, device->GetPrimitiveCount());
}

TEST_F(SkinTest, FrameMirrorsMissingPieces)
{
    ASSERT_TRUE(LoadSchema({{"left", Path("left.tga")}, {"top", Path("top.tga")}, {"topleft", Path("tl.tga")}}));
    DrawContext c = Context(Rect(0, 0, 200, 200), Rect(0, 0, 1024, 768));
    ASSERT_TRUE(gfxServer.DrawFrame(c, Rect(0, 0, 200, 200), 0));
    ASSERT_EQ(9u, quads.size());
    // Rows follow the drawing order of the test above. The right and bottom bars reuse left and
    // top with v reversed. From the one corner texture, bottom left reverses v, top right reverses
    // u, and bottom right reverses both.
    struct Uv
    {
        int texture;
        float u0, v0, u1, v1;
    } expected[] = {
        {-1, 0, 0, 1, 1},  // background without a texture: stretched once
        {SKIN_LEFT, 0, 0, 1, 1},
        {SKIN_LEFT, 0, 1, 1, 0},
        {SKIN_TOP, 0, 0, 1, 1},
        {SKIN_TOP, 0, 1, 1, 0},
        {SKIN_TOP_LEFT, 0, 0, 1, 1},
        {SKIN_TOP_LEFT, 0, 1, 1, 0},
        {SKIN_TOP_LEFT, 1, 0, 0, 1},
        {SKIN_TOP_LEFT, 1, 1, 0, 0},
    };
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const SkinQuad& q = quads[(size_t)i];
        // -1 stands for an untextured quad and must not be used as a piece index.
        EXPECT_EQ(expected[i].texture < 0 ? -1 : gfxServer.Texture(expected[i].texture), q.texture);
        EXPECT_FLOAT_EQ(expected[i].u0, q.u0);
        EXPECT_FLOAT_EQ(expected[i].v0, q.v0);
        EXPECT_FLOAT_EQ(expected[i].u1, q.u1);
        EXPECT_FLOAT_EQ(expected[i].v1, q.v1);
    }
}

TEST_F(SkinTest, WithoutSkinFramesAndButtonsDrawUntexturedWithoutDivisions)
{
    // The failed load leaves the server without textures, but colour index 0 must still give the
    // built-in default.
    Write("schema.xml", "<broken");
    EXPECT_FALSE(gfxServer.Create(Path("schema.xml").c_str()));
    DrawContext c = Context(Rect(0, 0, 100, 40), Rect(0, 0, 1024, 768));
    ASSERT_TRUE(gfxServer.DrawFrame(c, Rect(0, 0, 100, 40), 0));
    ASSERT_TRUE(gfxServer.DrawButton(c, Rect(0, 0, 100, 40), 0, false));
    // Frame: background and four corners; button: two caps and the centre.
    ASSERT_EQ(8u, quads.size());
    for (const SkinQuad& q : quads) {
        EXPECT_EQ(-1, q.texture);
        // With no texture size to tile by, the coordinates span exactly one repeat. The absolute
        // value is needed because mirrored corners run from 1 to 0.
        EXPECT_FLOAT_EQ(1, fabsf(q.u1 - q.u0));
        EXPECT_FLOAT_EQ(1, fabsf(q.v1 - q.v0));
        EXPECT_EQ(0x90808080u, q.colour);
    }
}

TEST_F(SkinTest, ButtonCapsAndTiledCentre)
{
    ASSERT_TRUE(LoadSchema(AllPieces()));
    DrawContext c = Context(Rect(10, 10, 200, 40), Rect(0, 0, 1024, 768));
    for (bool pressed : {false, true}) {
        // The recorder appends, so without this the second pass would check the quads of the
        // first.
        quads.clear();
        ASSERT_TRUE(gfxServer.DrawButton(c, Rect(0, 0, 200, 40), 2, pressed));
        ASSERT_EQ(3u, quads.size());
        EXPECT_EQ(gfxServer.Texture(pressed ? SKIN_BTN_LEFT_DOWN : SKIN_BTN_LEFT_UP), quads[0].texture);
        EXPECT_EQ(gfxServer.Texture(pressed ? SKIN_BTN_RIGHT_DOWN : SKIN_BTN_RIGHT_UP), quads[1].texture);
        EXPECT_EQ(gfxServer.Texture(pressed ? SKIN_BTN_CENTRE_DOWN : SKIN_BTN_CENTRE_UP), quads[2].texture);
        // The button covers x from 10 to 210. Each cap takes 40 units, which leaves 50 to 170, or
        // 120 units, for the centre.
        EXPECT_FLOAT_EQ(50, quads[0].x1);
        EXPECT_FLOAT_EQ(170, quads[1].x0);
        EXPECT_FLOAT_EQ(50, quads[2].x0);
        EXPECT_FLOAT_EQ(170, quads[2].x1);
        int w = 16 + 8 * (pressed ? SKIN_BTN_CENTRE_DOWN : SKIN_BTN_CENTRE_UP);
        // The released centre is 88 pixels wide, or 112.64 units, giving about 1.07 repeats; the
        // pressed one is 96 pixels, or 122.88 units, giving about 0.98. Using the other state's
        // width would show here.
        EXPECT_FLOAT_EQ(120 / (w * 1024.0f / 800), quads[2].u1);
        EXPECT_EQ(0x90A0A0A0u, quads[2].colour);
    }
}

// A check button draws the button's down pieces in the mouse-over colour
// while it is checked, and the up pieces in the default colour otherwise.
TEST_F(SkinTest, CheckButtonDrawsTheDownPiecesWhileChecked)
{
    ASSERT_TRUE(LoadSchema(AllPieces()));
    CheckButtonWnd* button = new CheckButtonWnd;
    ASSERT_TRUE(button->Create(String("check"), WND_VISIBLE, Rect(10, 10, 210, 50), 4));
    app->AddChild(button);
    DrawContext c = Context(Rect(10, 10, 210, 50), Rect(0, 0, 1024, 768));
    struct Case
    {
        bool checked;
        int left, right, centre;
        uint32_t colour;
    } cases[] = {{false, SKIN_BTN_LEFT_UP, SKIN_BTN_RIGHT_UP, SKIN_BTN_CENTRE_UP, 0x90808080u},
                 {true, SKIN_BTN_LEFT_DOWN, SKIN_BTN_RIGHT_DOWN, SKIN_BTN_CENTRE_DOWN, 0x90A0A0A0u}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.checked ? "checked" : "not checked");
        button->SetChecked(k.checked);
        quads.clear();
        EXPECT_TRUE(button->Draw(c));
        // Only the first three quads are the button's pieces; Draw may add more after them.
        ASSERT_GE(quads.size(), 3u);
        EXPECT_EQ(gfxServer.Texture(k.left), quads[0].texture);
        EXPECT_EQ(gfxServer.Texture(k.right), quads[1].texture);
        EXPECT_EQ(gfxServer.Texture(k.centre), quads[2].texture);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(k.colour, quads[(size_t)i].colour) << "piece " << i;
    }
    // Unlinked before it is deleted, so the app keeps no pointer to it.
    app->RemoveChild(button);
    delete button;
}

TEST_F(SkinTest, BarBlendsOnTheResolvedColour)
{
    // Entry 0 is transparent, entry 1 (0x90F0F0F0) is not: blending follows
    // the colour drawn, not whether an index was given.
    ASSERT_TRUE(LoadSchema({{"clrDefault", "00FFFFFF"}}));
    DrawContext c = Context(Rect(0, 0, 100, 100), Rect(0, 0, 1024, 768));
    FakeDevice* fake = LastFakeD3D8()->lastDevice;
    // Drops the calls recorded during set-up and loading, so the render states read below come
    // from this test's draws.
    fake->ClearCalls();
    // Sets a known mode, so the check in the loop can tell whether DrawBar puts back what it
    // found.
    device->SetBlendMode(7);
    for (uint32_t colour : {0x80FFFFFFu, 0u, 1u, 0x00FFFFFFu}) {
        ASSERT_TRUE(gfxServer.DrawBar(c, Rect(0, 0, 10, 10), colour));
        EXPECT_EQ(7, device->GetBlendMode()) << "restored";
        ASSERT_FALSE(quads.empty());
        EXPECT_EQ(-1, quads.back().texture);
    }
    std::vector<uint32_t> sent = fake->RenderStates(D3DRS_ALPHABLENDENABLE);
    ASSERT_LE(3u, sent.size());
    // The last three states belong to the last three draws: index 0 resolves to a transparent
    // colour and turns blending off, index 1 turns it on, and 0x00FFFFFF has an empty top byte,
    // counts as an index past the table and ends at the transparent default. Comparing only the
    // tail leaves open whether the first draw had to send a state.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 0}), std::vector<uint32_t>(sent.end() - 3, sent.end()));
    EXPECT_EQ(0x90F0F0F0u, quads[2].colour);
}

TEST_F(SkinTest, StationResources)
{
    WriteFileBytes(Path("face.tga"), MakeTga(8, 8, 32, false, [](int, int) { return 0xFFFFFFFFu; }));
    // One id replaces a built-in string, one is new, and one entry has no id and is filed under
    // the key of the empty id.
    Write("strings.xml", "<resource><string id=\"ok\" value=\"Fine\" /><string id=\"extra\" value=\"More\" />"
                         "<string value=\"NoId\" /></resource>");
    // The station reads its cursor script from a fixed relative path, so the folders are made
    // inside the test's own. CreateDirectoryA makes one level at a time, hence two calls.
    CreateDirectoryA("data", nullptr);
    CreateDirectoryA("data\\cursors", nullptr);
    Write("data\\cursors\\default.cursor",
          "<Ini><Section name=\"CURSOR\"><Key name=\"FACE\">" + Path("face.tga") +
              "</Key><Key name=\"SIZE_X\">32</Key><Key name=\"SIZE_Y\">24.5</Key>"
              "<Key name=\"SPOT_X\">3</Key><Key name=\"SPOT_Y\">4</Key></Section></Ini>");
    int live = fakeLiveTextures;
    EXPECT_TRUE(app->Create(Path("strings.xml").c_str(), ""));
    const Cursor& cursor = app->GetStationCursor();
    EXPECT_LE(0, cursor.texture);
    EXPECT_FLOAT_EQ(24.5f, cursor.sizeY);
    EXPECT_FLOAT_EQ(4, cursor.hotY);
    EXPECT_STREQ("Fine", app->GetText(IdKey("ok")).text());
    // Not in the file, so the built-in text remains; only ok was replaced.
    EXPECT_STREQ("Cancel", app->GetText(IdKey("cancel")).text());
    EXPECT_STREQ("Error", app->GetText(IdKey("error")).text());
    EXPECT_STREQ("More", app->GetText(IdKey("extra")).text());
    EXPECT_STREQ("NoId", app->GetText(IdKey("")).text());
    // The cursor face is the one texture that start-up adds, since no schema was given.
    EXPECT_EQ(live + 1, fakeLiveTextures);

    // A copy holds its own reference; the face goes with the last one.
    Cursor copy;
    copy.Copy(cursor);
    EXPECT_EQ(cursor.texture, copy.texture);
    copy.Release();
    EXPECT_EQ(-1, copy.texture);
    EXPECT_EQ(live + 1, fakeLiveTextures);
    // Set again releases the face held before; a missing face leaves -1.
    Cursor other;
    EXPECT_TRUE(other.Set(Path("face.tga").c_str(), 1, 1, 0, 0));
    EXPECT_FALSE(other.Set(Path("missing.tga").c_str(), 1, 1, 0, 0));
    EXPECT_EQ(-1, other.texture);
    EXPECT_EQ(live + 1, fakeLiveTextures);
    // Shutdown leaves no texture reference behind.
    app->Destroy();
    EXPECT_EQ(live, fakeLiveTextures);
    // Start-up and shutdown of the station went through the same global server, so the fixture's
    // binding is set again for TearDown.
    gfxServer.Bind(device, &batch, nullptr, 0);
}

TEST_F(SkinTest, CollidingIdsKeepTheLaterValue)
{
    // Two short ids with the same CRC-16, found by search.
    std::string a, b;
    std::map<uint16_t, std::string> seen;
    // A 16-bit key has 65536 values, so among 100000 different ids two must share one. The search
    // ends at the first pair, with a the earlier id and b the later.
    for (int i = 0; i < 100000 && a.empty(); ++i) {
        std::string id = "id" + std::to_string(i);
        uint16_t k = IdKey(id.c_str());
        auto found = seen.find(k);
        if (found != seen.end()) {
            a = found->second;
            b = id;
        }
        seen[k] = id;
    }
    ASSERT_FALSE(a.empty());
    Write("strings.xml", "<resource><string id=\"" + a + "\" value=\"first\" /><string id=\"" + b +
                             "\" value=\"second\" /></resource>");
    app->LoadStrings(Path("strings.xml").c_str());
    // Both ids lead to the same entry, so even the first id now returns the value that stood later
    // in the file.
    EXPECT_STREQ("second", app->GetText(IdKey(a.c_str())).text());
    EXPECT_STREQ("second", app->GetText(IdKey(b.c_str())).text());
}

TEST_F(SkinTest, MissingResourcesLogTheirLinesAndStartUpGoesOn)
{
    size_t before = LogLines().size();
    // An empty strings name is no error and logs nothing, whereas the missing cursor script and
    // schema log one line each. Create still returns true.
    EXPECT_TRUE(app->Create("", Path("none.xml").c_str()));
    std::vector<std::string> lines = LogLines();
    std::vector<std::string> added(lines.begin() + (long)before, lines.end());
    EXPECT_TRUE(Contains(added, "Cannot load cursor script data\\cursors\\default.cursor"));
    EXPECT_TRUE(Contains(added, "SetSchema: ReadXmlFile: Cannot open file " + Path("none.xml")));
    EXPECT_FALSE(Contains(added, "WndStation::"));
    // The exact count catches further lines that the checks above do not look for.
    EXPECT_EQ(2u, added.size());
    EXPECT_STREQ("Ok", app->GetText(IdKey("ok")).text());
    EXPECT_EQ(-1, app->GetStationCursor().texture);

    Write("bad.xml", "<resource");
    Write("noroot.xml", "<other />");
    app->LoadStrings(Path("bad.xml").c_str());
    app->LoadStrings(Path("noroot.xml").c_str());
    lines = LogLines();
    // Searching the whole log is enough here, because the check above found no WndStation line
    // from start-up.
    EXPECT_TRUE(Contains(lines, "WndStation::Create ReadXmlFile: Cannot parse file " + Path("bad.xml")));
    EXPECT_TRUE(Contains(lines, "WndStation:: Create cannot find resources in " + Path("noroot.xml")));
    gfxServer.Bind(device, &batch, nullptr, 0);
}

// The project's own GUI data, from the pack the build makes: every resource
// loads without a log line.
TEST_F(SkinTest, ProjectGuiDataLoadsFromThePack)
{
    // The build's path gets a drive in front, and its forward slashes become backslashes.
    std::string pack = std::string("Z:") + BRINE_PACK_FILE;
    std::replace(pack.begin(), pack.end(), '/', '\\');
    // Must come before Create: the names passed there are found in the pack, as the test's folder
    // does not hold these files.
    ASSERT_NE(nullptr, VfsAddSource(pack.c_str(), "", VFS_PACK));
    size_t before = LogLines().size();
    EXPECT_TRUE(app->Create("data\\if\\uiEditStrings.xml", "data\\if\\uiSchema2.xml"));
    std::vector<std::string> lines = LogLines();
    std::vector<std::string> added(lines.begin() + (long)before, lines.end());
    // Reports each unexpected line as a failure of its own, so the output names the resource
    // instead of only a count.
    for (const std::string& l : added)
        ADD_FAILURE() << l;
    for (int i = 0; i < SKIN_PIECE_COUNT; ++i)
        EXPECT_LE(0, gfxServer.Texture(i)) << i;
    EXPECT_LE(0, app->GetStationCursor().texture);
    EXPECT_STREQ("Apply", app->GetText(IdKey("apply")).text());
    app->Destroy();
    gfxServer.Bind(device, &batch, nullptr, 0);
    // The sources are global; left in place, they would let later tests find pack files where they
    // expect none.
    VfsRemoveAllSources();
}
