// Fonts, the cache file and text layout on the fake device with a
// hand-made font (see text_fixture.h); GDI makes the Tahoma fonts.
#include "text_fixture.h"

#include <string.h>

#include "d3d8device.h"

namespace {

// The render device's state cache: the textures bound per stage.
const StateCache& CacheOf(RenderDevice* device) { return static_cast<D3D8Device*>(device)->Cache(); }

// One glyph as drawn: two opposite corners and the colour of its first vertex.
struct Quad
{
    float x0, y0, x1, y1;
    uint32_t colour;
};

// Takes four vertices a quad, with corners 0 and 2 lying opposite each other. The test i + 3 <
// size leaves out an incomplete tail and gives no quads for an empty list.
std::vector<Quad> Quads(const std::vector<ScreenVertex>& v)
{
    std::vector<Quad> out;
    for (size_t i = 0; i + 3 < v.size(); i += 4)
        out.push_back(Quad{v[i].x, v[i].y, v[i + 2].x, v[i + 2].y, v[i].colour});
    return out;
}

// Builds the bytes of a small cache file under any key, so that a test can pair a well-formed file
// with a matching or a foreign name. The size is 6 and the style 2 whatever the key says.
std::vector<uint8_t> SampleCache(const char* key)
{
    static float glyphs[Font::GLYPH_COUNT][4];
    HandMadeGlyphs(glyphs);
    static std::vector<uint8_t> pixels;
    pixels.assign(128 * 128, 0);
    // The product is cut to a byte, so the pattern wraps: pixel 1 is 7 and pixel 37 is 259 - 256 =
    // 3.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint8_t)(i * 7);
    FontCacheImage image = {128, 128, 6, 2, pixels.data(), glyphs, key};
    return BuildFontCache(image);
}

}  // namespace

TEST(FontCacheFile, RoundTripsAndRejectsDamagedShortOrForeignFiles)
{
    std::vector<uint8_t> bytes = SampleCache("tahoma_6_2_0");
    const size_t pixelBytes = 128 * 128;
    // The key has 12 characters, and with its terminating zero it makes the last 13 bytes; the
    // whole file has 3602 + 16384 + 13 = 19999.
    ASSERT_EQ(3602 + pixelBytes + 13, bytes.size());
    FontCacheImage image;
    ASSERT_TRUE(ParseFontCache(bytes.data(), bytes.size(), "tahoma_6_2_0", &image));
    EXPECT_EQ(128, image.width);
    EXPECT_EQ(128, image.height);
    EXPECT_EQ(6, image.size);
    EXPECT_EQ(2, image.style);
    EXPECT_STREQ("tahoma_6_2_0", image.key);
    EXPECT_EQ(7, image.pixels[1]);
    float glyphs[Font::GLYPH_COUNT][4];
    HandMadeGlyphs(glyphs);
    EXPECT_EQ(0, memcmp(glyphs, image.glyphs, sizeof(glyphs)));

    // The bytes are the good ones; only the last digit of the key asked for differs.
    EXPECT_FALSE(ParseFontCache(bytes.data(), bytes.size(), "tahoma_6_2_1", &image)) << "another key";
    // Damage goes to the first and the last pixel, to a byte behind the pixels and to the last
    // byte before the key. Flipping one bit with 0x10 changes the byte whatever it held.
    for (size_t at : {(size_t)14, (size_t)14 + pixelBytes - 1, (size_t)18 + pixelBytes, (size_t)3601 + pixelBytes}) {
        std::vector<uint8_t> damaged = bytes;
        damaged[at] ^= 0x10;
        EXPECT_FALSE(ParseFontCache(damaged.data(), damaged.size(), "tahoma_6_2_0", &image)) << "byte " << at;
    }
    // Cuts at the empty file, around byte 14 where the pixels start, within the pixels, right
    // after them, just before the key (19986) and one byte short of the end (19998).
    for (size_t length : {(size_t)0, (size_t)13, (size_t)14, (size_t)1000, (size_t)14 + pixelBytes,
                          (size_t)3602 + pixelBytes, bytes.size() - 1}) {
        EXPECT_FALSE(ParseFontCache(bytes.data(), length, "tahoma_6_2_0", &image)) << "length " << length;
    }
    // A header that claims a huge texture in a small file.
    std::vector<uint8_t> huge = bytes;
    huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;
    EXPECT_FALSE(ParseFontCache(huge.data(), huge.size(), "tahoma_6_2_0", &image));
}

// The fixture's handle `hand` stands for hand_12_1_0, and -1 asks for the current font. The test
// follows that font through a second load and the loss of its file, comparing handles, pointers
// and the font count.
TEST_F(TextTest, FontComesFromItsCacheFileAndStaysInTheTable)
{
    Font* font = text.GetFont(hand);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(font, text.GetFont(-1));
    EXPECT_STREQ("hand_12_1_0", font->key.text());
    EXPECT_EQ(12, font->size);
    EXPECT_EQ(1, font->style);
    EXPECT_EQ(256, font->textureWidth);
    // Entries 0 and 2 of a glyph are its left and right texture coordinates, so "A" covers 8
    // texels of the 256.
    EXPECT_FLOAT_EQ(8.0f / 256, font->glyphs['A' - 32][2] - font->glyphs['A' - 32][0]);
    // The hand-made font has nothing from character 127 on; a right edge of 0 marks such an empty
    // glyph.
    for (int c = 127; c < 256; ++c)
        EXPECT_EQ(0.0f, font->glyphs[c - 32][2]) << c;

    // Another font becomes current; the same arguments (any case) then give
    // the first font back without the file.
    ASSERT_TRUE(WriteHandMadeCache("hand_14_0_0", 14, 0));
    FontHandle other = -1;
    ASSERT_GE(text.LoadFont(&other, "Hand", 14, 0, 0), 0);
    EXPECT_NE(hand, other);
    EXPECT_EQ(text.GetFont(other), text.GetFont(-1));
    // With the file gone, a font that still comes back under its old handle can only have come
    // from the table. A fresh load would also raise the font count above 2.
    ASSERT_TRUE(DeleteFileA("data\\fonts\\hand_12_1_0"));
    FontHandle again = -1;
    EXPECT_EQ(hand, text.LoadFont(&again, "hAnD", 12, 1, 0));
    EXPECT_EQ(hand, again);
    EXPECT_EQ(font, text.GetFont(-1));
    EXPECT_EQ(2, text.FontCount());
}

// The planted file is well formed, but its font is 128 wide, of size 6 and under another key. Each
// of these differs from what the load must end with, so the checks tell the two fonts apart.
TEST_F(TextTest, CacheFileOfAnotherKeyIsReplacedByGdi)
{
    // The file of hand_13_1_0 holds the font of another key.
    std::vector<uint8_t> foreign = SampleCache("other_13_1_0");
    ASSERT_TRUE(WriteWholeFile("data\\fonts\\hand_13_1_0", foreign));
    FontHandle h = -1;
    ASSERT_GE(text.LoadFont(&h, "Hand", 13, 1, 0), 0);
    EXPECT_STREQ("hand_13_1_0", text.GetFont(h)->key.text());
    EXPECT_EQ(256, text.GetFont(h)->textureWidth);
    // The file is read again because the load must also replace it: under the right key it now
    // parses and holds size 13, not the planted 6.
    std::vector<uint8_t> rewritten = ReadWholeFile("data\\fonts\\hand_13_1_0");
    FontCacheImage image;
    ASSERT_TRUE(ParseFontCache(rewritten.data(), rewritten.size(), "hand_13_1_0", &image));
    EXPECT_EQ(13, image.size);
}

// The size is brought into 6 to 29 before the key is formed, so 3 and 6 share one font. The
// negative size ends at the upper limit, 29, not at the lower one. The texture side is 128 at size
// 6 and 256 at 7 and 29.
TEST_F(TextTest, GdiFontsClampSizeAndAreReadBackFromTheirCache)
{
    struct Case
    {
        int size;
        const char* key;
        int side;
    } cases[] = {{3, "tahoma_6_0_0", 128},
                 {6, "tahoma_6_0_0", 128},
                 {7, "tahoma_7_0_0", 256},
                 {40, "tahoma_29_0_0", 256},
                 {-5, "tahoma_29_0_0", 256}};
    for (const Case& c : cases) {
        FontHandle h = -1;
        ASSERT_GE(text.LoadFont(&h, "Tahoma", c.size, 0, 0), 0) << c.size;
        const Font* font = text.GetFont(h);
        EXPECT_STREQ(c.key, font->key.text()) << c.size;
        EXPECT_EQ(c.side, font->textureWidth) << c.size;
        EXPECT_EQ(c.side, font->textureHeight) << c.size;
    }
    // The fixture's hand-made font plus three Tahoma fonts, of sizes 6, 7 and 29; the five loads
    // repeat two of them.
    EXPECT_EQ(1 + 3, text.FontCount());

    // A second service reads the GDI font from its cache file: same table.
    FontHandle made = -1;
    ASSERT_GE(text.LoadFont(&made, "Tahoma", 11, 1, 0), 0);
    const Font* gdi = text.GetFont(made);
    EXPECT_GT(gdi->glyphs['W' - 32][2], gdi->glyphs['W' - 32][0]);
    // A wide letter must take more of the texture than a narrow one, which rules out a table of
    // equal cells.
    EXPECT_GT(gdi->glyphs['W' - 32][2] - gdi->glyphs['W' - 32][0], gdi->glyphs['i' - 32][2] - gdi->glyphs['i' - 32][0]);
    std::vector<uint8_t> file = ReadWholeFile("data\\fonts\\tahoma_11_1_0");
    FontCacheImage image;
    ASSERT_TRUE(ParseFontCache(file.data(), file.size(), "tahoma_11_1_0", &image));
    int lit = 0;
    // Counts the pixels brighter than half; an empty or nearly empty texture stays under the limit
    // of 500.
    for (int i = 0; i < 256 * 256; ++i)
        lit += image.pixels[i] > 128;
    EXPECT_GT(lit, 500) << "GDI drew the glyphs";
    // The second service has a font table of its own, so it cannot find the font that the first
    // one made. Its glyph table must then equal the first one byte for byte, and the name in
    // capitals must lead to the same file.
    TextService second;
    second.Init(device, batch.get());
    FontHandle reread = -1;
    ASSERT_GE(second.LoadFont(&reread, "TAHOMA", 11, 1, 0), 0);
    EXPECT_EQ(0, memcmp(gdi->glyphs, second.GetFont(reread)->glyphs, sizeof(gdi->glyphs)));
    EXPECT_EQ(11, second.GetFont(reread)->size);
}

TEST_F(TextTest, PrintedGlyphsCarryShadowsColourCodesAndScale)
{
    // An empty text returns 0 and must not reach the device at all, not even with a state change.
    EXPECT_EQ(0, text.PrintTextPixels(100, 50, 0xFF112233u, "", 0, 1.0f, nullptr, 0xFF000000u));
    EXPECT_TRUE(fake->calls.empty());
    // Each glyph makes two quads, so "AB" gives four in the order shadow A, A, shadow B, B. The
    // odd entries are the letters.
    ASSERT_EQ(1, text.PrintTextPixels(100, 50, 0xFF112233u, "AB", 0, 1.0f, nullptr, 0xFF000000u));
    std::vector<Quad> q = Quads(LastLockedVertices());
    ASSERT_EQ(4u, q.size());
    // Shadow first, moved by a tenth of the glyph; then the glyph.
    EXPECT_FLOAT_EQ(99.5f + 0.8f, q[0].x0);
    // "A" is 8 wide and 12 high, so its shadow moves by 0.8 across and 1.2 down.
    EXPECT_FLOAT_EQ(49.5f + 1.2f, q[0].y0);
    EXPECT_EQ(0xFF000000u, q[0].colour);
    // The position 100 becomes 99.5: the half pixel lines texels up with pixels in Direct3D 8.
    EXPECT_FLOAT_EQ(99.5f, q[1].x0);
    EXPECT_FLOAT_EQ(107.5f, q[1].x1);
    EXPECT_FLOAT_EQ(61.5f, q[1].y1);
    EXPECT_EQ(0xFF112233u, q[1].colour);
    // "B" starts where "A" ends, at 99.5 + 8, and is 10 wide, so it ends at 117.5.
    EXPECT_FLOAT_EQ(107.5f, q[3].x0);
    EXPECT_FLOAT_EQ(117.5f, q[3].x1);

    // A caret and the character after it set the colour and draw nothing; an unknown code gives
    // white and a space black. A caret at the end and control characters draw nothing and leave
    // the colour alone. The last string is split because the hex escape would otherwise take the
    // "A" as another digit.
    struct Case
    {
        const char* text;
        int glyphs;
        uint32_t colour;
    } cases[] = {{"^4A", 1, 0xFFFF0000u},
                 {"^xA", 1, 0xFFFFFFFFu},
                 {"^ A", 1, 0xFF000000u},
                 {"^2A", 1, 0xFF00FF00u},
                 {"A^", 1, 0xFF445566u},
                 {"\x01\x1f"
                  "A",
                  1, 0xFF445566u}};
    for (const Case& c : cases) {
        fake->ClearCalls();
        ASSERT_EQ(1, text.PrintTextPixels(0, 0, 0xFF445566u, c.text, 0, 1.0f, nullptr, 0));
        q = Quads(LastLockedVertices());
        // The shadow quads are there even with shadow colour 0, so the letter is still entry 1.
        ASSERT_EQ((size_t)(2 * c.glyphs), q.size()) << c.text;
        EXPECT_EQ(c.colour, q[1].colour) << c.text;
    }

    // Scale 2 and per-glyph height factors.
    const float factors[2] = {2.0f, 0.5f};
    fake->ClearCalls();
    text.PrintTextPixels(0, 0, 0xFFFFFFFFu, "AB", 0, 2.0f, factors, 0);
    q = Quads(LastLockedVertices());
    ASSERT_EQ(4u, q.size());
    // The factors change the height only. The width is 8 * 2 = 16, and the heights are 12 * 2 * 2
    // = 48 for "A" and 12 * 2 * 0.5 = 12 for "B".
    EXPECT_FLOAT_EQ(16.0f, q[1].x1 - q[1].x0);
    EXPECT_FLOAT_EQ(48.0f, q[1].y1 - q[1].y0);
    EXPECT_FLOAT_EQ(12.0f, q[3].y1 - q[3].y0);
}

TEST_F(TextTest, CentringIgnoresCaretCodesAndSpacesAdvanceByTheirOwnGlyph)
{
    // "AB" measures 18 x 12: the start moves by half of that.
    text.PrintTextPixels(100, 50, 0xFFFFFFFFu, "^4AB", 1, 1.0f, nullptr, 0);
    std::vector<Quad> q = Quads(LastLockedVertices());
    ASSERT_EQ(4u, q.size());
    // 100 - 18 / 2 - 0.5 = 90.5 across and 50 - 12 / 2 - 0.5 = 43.5 down. Counting the two
    // characters of the code would move the start further left.
    EXPECT_FLOAT_EQ(90.5f, q[1].x0);
    EXPECT_FLOAT_EQ(43.5f, q[1].y0);

    float size[2];
    EXPECT_EQ(3, text.MeasureText("A B", size, -1, nullptr, nullptr, nullptr));
    EXPECT_FLOAT_EQ(26.0f, size[0]);  // the space measures as "A"
    fake->ClearCalls();
    text.PrintTextPixels(100, 50, 0xFFFFFFFFu, "A B", 0, 1.0f, nullptr, 0);
    q = Quads(LastLockedVertices());
    // The space draws a shadow and a glyph quad too, which makes the letter "B" entry 5.
    ASSERT_EQ(6u, q.size());
    EXPECT_FLOAT_EQ(99.5f + 8 + 4, q[5].x0);  // the space advances by its own 4
}

// The result counts the characters walked, codes included, while the width counts glyphs only.
// "@FF00FF00A" walks 10 characters but is 8 wide. Bars and line feeds add no width and no second
// line, and a code with too few digits ends the measuring.
TEST_F(TextTest, MeasureSkipsColourCodesBarsAndStopsAtAShortCode)
{
    struct Case
    {
        const char* text;
        int length;
        float width, height;
    } cases[] = {
        {"", 0, 0, 0},       {"A", 1, 8, 12},    {"@FF00FF00A", 10, 8, 12}, {"A|B", 3, 18, 12},
        {"A\nB", 3, 18, 12}, {"A@12", 4, 8, 12}, {"@1", 2, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that the size is written even for the empty text.
        float size[2] = {-1, -1};
        EXPECT_EQ(c.length, text.MeasureText(c.text, size, -1, nullptr, nullptr, nullptr)) << c.text;
        EXPECT_FLOAT_EQ(c.width, size[0]) << c.text;
        EXPECT_FLOAT_EQ(c.height, size[1]) << c.text;
    }
    // Glyphs of 8: the first ends left of 10, the walk stops past 22.
    Rect clip(10, 0, 22, 20);
    int first = -1, end = -1;
    float size[2];
    // Glyph i covers 8i to 8i + 8. Glyph 0 ends at 8, left of the clip, and glyph 2 ends at 24,
    // past its right edge, so the walk ends at 3 and not at 6.
    text.MeasureText("AAAAAA", size, -1, &clip, &first, &end);
    EXPECT_EQ(0, first);
    EXPECT_EQ(3, end);
}

TEST_F(TextTest, WrapBreaksAtBarsAndWidthAndJoinsWithOneSpace)
{
    TextBox wide;
    wide.box = Rect(0, 0, 1000, 100);
    const float at[2] = {5, 7};
    std::vector<TextLine> lines;
    // The second line keeps the x of the first and stands one glyph height lower, at 7 + 12 = 19.
    text.WrapText(lines, at, "AB|BA", wide);
    ASSERT_EQ(2u, lines.size());
    EXPECT_STREQ("AB", lines[0].text.text());
    EXPECT_STREQ("BA", lines[1].text.text());
    EXPECT_FLOAT_EQ(5, lines[1].x);
    EXPECT_FLOAT_EQ(7, lines[0].y);
    EXPECT_FLOAT_EQ(19, lines[1].y);

    lines.clear();
    text.WrapText(lines, at, "AB\nBA", wide);
    ASSERT_EQ(1u, lines.size());
    EXPECT_STREQ("AB BA", lines[0].text.text());

    TextBox narrow;
    narrow.box = Rect(0, 0, 40, 100);
    lines.clear();
    // "AA AA" measures five glyphs of 8, exactly 40, and still fits. The third word would make it
    // 64. The lines start at x 5, so the limit is the width of the box and not its right edge.
    text.WrapText(lines, at, "AA AA AA", narrow);
    ASSERT_EQ(2u, lines.size());
    EXPECT_STREQ("AA AA", lines[0].text.text());
    EXPECT_STREQ("AA", lines[1].text.text());

    float size[2];
    text.MeasureTextBox("AA AA AA", size, 40, &narrow);
    EXPECT_FLOAT_EQ(40, size[0]);
    EXPECT_FLOAT_EQ(24, size[1]);
    // Without a box nothing wraps, although the width passed is still 40: eight characters of 8
    // make one line of 64.
    text.MeasureTextBox("AA AA AA", size, 40, nullptr);
    EXPECT_FLOAT_EQ(64, size[0]);
    EXPECT_FLOAT_EQ(12, size[1]);
}

TEST_F(TextTest, ClippedTextDrawsWholeGlyphsInsideCutsAtTheEdgeAndNothingOutside)
{
    TextBox box;
    box.box = Rect(0, 0, 500, 100);
    box.clip = Rect(0, 0, 500, 100);
    const float at[2] = {20, 10};
    batch->Begin(6);
    EXPECT_EQ(1, text.DrawTextClipped(at, "A@FF00FF00B", box));
    // Clipped text has no shadow quads: two letters make eight vertices, and the colour code makes
    // none.
    EXPECT_EQ(8, batch->PendingVertices());
    batch->Flush();
    std::vector<ScreenVertex> v = LastLockedVertices();
    ASSERT_EQ(8u, v.size());
    // "A" covers 20 to 28 and 10 to 22 on the virtual screen. The conversion overwrites its
    // arguments, so each corner needs its own pair.
    float x0 = 20, y0 = 10, x1 = 28, y1 = 22;
    device->VirtualToScreen(&x0, &y0);
    device->VirtualToScreen(&x1, &y1);
    EXPECT_FLOAT_EQ(x0, v[0].x);
    EXPECT_FLOAT_EQ(y0, v[0].y);
    EXPECT_FLOAT_EQ(x1, v[2].x);
    EXPECT_FLOAT_EQ(y1, v[2].y);
    EXPECT_EQ(0xFFFFFFFFu, v[0].colour);
    EXPECT_EQ(0xFF00FF00u, v[4].colour);
    EXPECT_FLOAT_EQ(0.5f, v[0].rhw);
    const Font* font = text.GetFont(-1);
    EXPECT_FLOAT_EQ(font->glyphs['A' - 32][0], v[0].u);

    // This batch stays open over both draws below: the first adds nothing, so the eight vertices
    // counted after the second are all its own.
    batch->Begin(6);
    box.clip = Rect(200, 200, 300, 300);
    EXPECT_EQ(0, text.DrawTextClipped(at, "AB", box));
    EXPECT_EQ(0, batch->PendingVertices());

    // The clip's left edge at 24 cuts half of "A".
    box.clip = Rect(24, 0, 500, 100);
    EXPECT_EQ(1, text.DrawTextClipped(at, "AB", box));
    EXPECT_EQ(8, batch->PendingVertices());
    batch->Flush();
    v = LastLockedVertices();
    // The cut takes 4 of the 8 units of "A". Its left texture coordinate moves by 4 texels with it
    // and the right one stays, so the remaining half is not stretched.
    float cut = 24, top = 10;
    device->VirtualToScreen(&cut, &top);
    EXPECT_FLOAT_EQ(cut, v[0].x);
    EXPECT_FLOAT_EQ(font->glyphs['A' - 32][0] + 4.0f / 256, v[0].u);
    EXPECT_FLOAT_EQ(font->glyphs['A' - 32][2], v[2].u);
}

// A cut inside a text with colour codes draws the cut letters, in the
// colour their code set, wherever the code stands.
TEST_F(TextTest, ClippedTextWithColourCodesCutsTheLettersNotTheCodes)
{
    // "A" lies at 20 to 28 and "B" at 28 to 38. A clip from 32 removes "A" and 4 units of "B"; a
    // clip up to 24 keeps the left half of "A" and removes "B". Only a cut on the left moves the
    // first texture coordinate, hence the 0 in the other rows.
    struct Case
    {
        const char* text;
        float clipLeft, clipRight;
        char glyph;
        float x0, x1;  // virtual screen; the text starts at 20 (A 8 wide, B 10)
        float cutTexels;
    } cases[] = {
        {"@FF00FF00AB", 32, 500, 'B', 32, 38, 4},
        {"@FF00FF00AB", 0, 24, 'A', 20, 24, 0},
        {"A@FF00FF00B", 32, 500, 'B', 32, 38, 4},
        {"@FF00FF00A@FF00FF00B", 0, 24, 'A', 20, 24, 0},
    };
    const Font* font = text.GetFont(-1);
    ASSERT_NE(nullptr, font);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " cut at " + std::to_string((int)c.clipLeft) + ".." +
                     std::to_string((int)c.clipRight));
        TextBox box;
        box.box = Rect(0, 0, 500, 100);
        box.clip = Rect(c.clipLeft, 0, c.clipRight, 100);
        const float at[2] = {20, 10};
        fake->ClearCalls();
        batch->Begin(6);
        EXPECT_EQ(1, text.DrawTextClipped(at, c.text, box));
        ASSERT_EQ(4, batch->PendingVertices()) << "one glyph";
        batch->Flush();
        std::vector<ScreenVertex> v = LastLockedVertices();
        ASSERT_EQ(4u, v.size());
        float x0 = c.x0, x1 = c.x1, y = 10;
        device->VirtualToScreen(&x0, &y);
        device->VirtualToScreen(&x1, &y);
        EXPECT_FLOAT_EQ(x0, v[0].x);
        EXPECT_FLOAT_EQ(x1, v[2].x);
        EXPECT_EQ(0xFF00FF00u, v[0].colour);
        const float* g = font->glyphs[c.glyph - 32];
        EXPECT_FLOAT_EQ(g[0] + c.cutTexels / 256, v[0].u);
    }
}

// The font goes on stage 0 and whatever was on stage 1 is taken off.
TEST_F(TextTest, BindFontTextureClearsStageOne)
{
    TextureHandle other = -1;
    ASSERT_TRUE(device->CreateTexture(&other, 4, 4, 2));
    ASSERT_TRUE(device->SetTexture(1, &other, -1.0f));
    // Makes sure that stage 1 is really in use; otherwise the check for null after the call would
    // prove nothing.
    ASSERT_NE(nullptr, CacheOf(device).texPending[1]);
    text.BindFontTexture();
    EXPECT_EQ(nullptr, CacheOf(device).texPending[1]);
    EXPECT_NE(nullptr, CacheOf(device).texPending[0]);
    EXPECT_NE(CacheOf(device).texPending[0], CacheOf(device).texPending[1]);
    device->ReleaseTexture(&other);
}

// Mode 2 wraps to "AA AA" and "AA", 7 glyphs or 14 triangles, since the space at the break is
// dropped. Mode 0 draws all 8 characters on one line, 16 triangles. Mode 1 returns 1 but draws
// nothing. A single entry in the list means a single draw call.
TEST_F(TextTest, TextBoxModesDrawOneOrWrappedLinesInOneFlush)
{
    TextBox box;
    box.box = Rect(0, 0, 40, 100);
    box.clip = Rect(0, 0, 1024, 768);
    const float at[2] = {0, 0};
    EXPECT_EQ(1, text.DrawTextBox(at, "AA AA AA", box, 2));
    EXPECT_EQ((std::vector<uint64_t>{14}), DrawnPrimitives());  // 7 glyphs, the space included
    fake->ClearCalls();
    EXPECT_EQ(1, text.DrawTextBox(at, "AA AA AA", box, 0));
    EXPECT_EQ((std::vector<uint64_t>{16}), DrawnPrimitives());
    fake->ClearCalls();
    EXPECT_EQ(1, text.DrawTextBox(at, "AA", box, 1));
    EXPECT_TRUE(DrawnPrimitives().empty());
}
