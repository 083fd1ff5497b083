// The texture manager on the recording fake device: loading through the
// D3DX layer, sharing and reference counts, animated files and frame
// choice, sampler settings, filling and reading, render targets across a
// reset, and the state cache never keeping a released texture.
#include "render_fixture.h"

#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "animtex.h"
#include "coreservices.h"
#include "frametimer.h"
#include "image_fixtures.h"
#include "tempfolder.h"
#include "texman.h"

namespace {

// Milliseconds handed to the fixture's timer through FedClock, so a test picks the moment itself
// and the timed frames don't depend on how fast it runs.
uint32_t clockNow = 0;
uint32_t FedClock() { return clockNow; }

class TextureTest : public FakeDeviceTest
{
protected:
    // File names in the tests are relative, so the temporary folder becomes the current one before
    // anything loads. The log is emptied after Create, so a test can require that it stays empty.
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        ASSERT_TRUE(folder.Create("render_textures"));
        ASSERT_TRUE(folder.Enter());
        Create();
        captured.lines.clear();
    }
    void TearDown() override
    {
        // coreServices outlives the test while the timer is a member of this fixture, so a pointer
        // left there would dangle. It is cleared only if it is still this fixture's own.
        if (coreServices->m_timer == &timer)
            coreServices->m_timer = nullptr;
        FakeDeviceTest::TearDown();
        folder.Remove();
    }
    // Shows what the last flush sent, not what was last requested, so a Draw must come between
    // SetTexture and this call. The cast holds because the device gets its textures from the fake.
    FakeTexture* Bound(int stage) { return static_cast<FakeTexture*>(device->Cache().texSent[stage]); }
    void WriteTga(const char* name, int w, int h, uint32_t colour)
    {
        // One colour fills the whole picture, so reading a single texel tells which file is bound.
        // With 32 bits a pixel the file carries the alpha too.
        ASSERT_TRUE(WriteFileBytes(name, MakeTga(w, h, 32, false, [=](int, int) { return colour; })));
    }

    TempFolder folder;
    FrameTimer timer{FedClock};
};

TEST_F(TextureTest, LoadsTgaAndSharesItByName)
{
    ASSERT_TRUE(WriteFileBytes("q.tga", MakeTga(8, 4, 24, false, [](int x, int y) { return Quadrants(x, y, 8, 4); })));
    TextureHandle a = -1, b = -1;
    // Two loads of one name give two handles to one object: the second finds the entry by name and
    // makes no second Direct3D texture.
    ASSERT_TRUE(device->LoadTexture(&a, String("q.tga"), 0));
    ASSERT_TRUE(device->LoadTexture(&b, String("q.tga"), 0));
    EXPECT_NE(a, b);
    EXPECT_EQ(1, device->Textures().ObjectCount());
    EXPECT_EQ(1, fakeLiveTextures);
    int w = 0, h = 0;
    device->GetTextureSize(&a, &w, &h);
    EXPECT_EQ(8, w);
    EXPECT_EQ(4, h);
    std::vector<uint32_t> pixels(32);
    ASSERT_TRUE(device->ReadTexture(pixels.data(), &b));
    // The picture is 8 wide, so 0 and 7 are the ends of the top row, and 24 and 31 those of the
    // bottom one. The 24-bit file has no alpha, which reads back as 0xFF.
    EXPECT_EQ(0xFFFF0000u, pixels[0]);
    EXPECT_EQ(0xFF00FF00u, pixels[7]);
    EXPECT_EQ(0xFF0000FFu, pixels[3 * 8]);
    EXPECT_EQ(0xFFFFFFFFu, pixels[3 * 8 + 7]);
    String name;
    device->GetTextureName(&a, name);
    EXPECT_STREQ("q.tga", name.text());

    // The returned count is that of the handle's own entry, so it is 0 although b still keeps the
    // texture alive. The handle is set to -1, which makes the repeated release of b below a silent
    // no-op.
    EXPECT_EQ(0, device->ReleaseTexture(&a));
    EXPECT_EQ(-1, a);
    EXPECT_EQ(1, fakeLiveTextures);
    EXPECT_EQ(0, device->ReleaseTexture(&b));
    EXPECT_EQ(-1, b);
    EXPECT_EQ(0, fakeLiveTextures);
    EXPECT_EQ(0, device->Textures().ObjectCount());
    EXPECT_EQ(0, device->ReleaseTexture(&b));
    EXPECT_TRUE(captured.lines.empty()) << captured.lines[0];
}

TEST_F(TextureTest, AddRefThenTwoReleasesFreeTheEntryOnTheSecond)
{
    WriteTga("a.tga", 4, 4, 0xFF102030u);
    TextureHandle t = -1;
    ASSERT_TRUE(device->LoadTexture(&t, String("a.tga"), 2));
    // Loading counts as the first reference and this as the second. The next release returns 1 and
    // leaves the handle valid; only the one that reaches 0 writes -1 to it.
    EXPECT_EQ(2, device->AddRefTexture(&t));
    EXPECT_EQ(1, device->ReleaseTexture(&t));
    EXPECT_EQ(0, fakeLiveTextures - 1);
    EXPECT_EQ(0, device->ReleaseTexture(&t));
    EXPECT_EQ(-1, t);
    EXPECT_EQ(0, fakeLiveTextures);
    TextureHandle again = -1;
    ASSERT_TRUE(device->LoadTexture(&again, String("a.tga"), 2));
    EXPECT_EQ(0, again) << "the freed entry is reused";
    device->ReleaseTexture(&again);
}

TEST_F(TextureTest, BadImageDataFailsWithTheLoaderLines)
{
    // Text, a packed TGA whose header is whole but whose pixel data ends
    // half-way (its header alone reads as a good picture), and a 17-byte
    // JPEG: a frame header for 16384 x 16384 and no scan.
    Bytes packed = MakeTga(16, 16, 24, true, [](int x, int y) { return 0xFF000000u | (uint32_t)(x * 16 + y); });
    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"bad.tga", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}},
        {"cut.tga", Bytes(packed.begin(), packed.begin() + (long)packed.size() / 2)},
        {"frame.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x40, 0x00, 0x40, 0x00, 0x01, 0x01, 0x11, 0x00,
                            0xFF, 0xD9}},
    };
    TextureHandle t = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(c.name, c.bytes));
        // Starts from a value other than -1, so the check below proves that a failed load
        // overwrites the handle.
        t = 3;
        EXPECT_FALSE(device->LoadTexture(&t, String(c.name), 0));
        EXPECT_EQ(-1, t);
        const std::string name = c.name;
        // The log is not cleared between cases. The file name at the end of the prefix keeps each
        // count to its own case.
        EXPECT_EQ(1, CountLog("D3DXCreateTextureFromFileInMemoryEx error: D3DXERR_INVALIDDATA file: " + name))
            << (captured.lines.empty() ? "" : captured.lines.back());
        EXPECT_EQ(1, CountLog("texmap failed to load: " + name));
        // A failed load must give its object back, or the failures would add up here from case to
        // case.
        EXPECT_EQ(0, device->Textures().ObjectCount());
    }
    EXPECT_FALSE(device->LoadTexture(&t, String(""), 0));
    EXPECT_EQ(1, CountLog("invalid filename for tex"));
    EXPECT_FALSE(device->LoadTexture(&t, String("\\\\server\\share\\x.tga"), 0));
    // A drive letter is refused even without a backslash, since "c:x.tga" still leaves the current
    // folder for another drive's. With the share name above, that makes two refusals.
    EXPECT_FALSE(device->LoadTexture(&t, String("c:x.tga"), 0));
    EXPECT_EQ(2, CountLog("refused texture file name"));
}

TEST_F(TextureTest, AnimatedFileListsNumberedFramesForthAndBack)
{
    // Frame i has i * 16 in its lowest byte, so the byte tells the frame: 0x70 is frame 7.
    for (int i = 0; i < 8; ++i)
        WriteTga(("spark0" + std::to_string(i) + ".tga").c_str(), 4, 4, 0xFF000000u | (uint32_t)i * 16);
    // Two percent signs stand for two digits, so the names run spark00.tga, spark01.tga and on.
    // LOOPED 2 plays the frames forth and back.
    ASSERT_TRUE(WriteFileText("spark.ani", std::string(ANIMATED_TEXTURE_MARKER) +
                                               "<Ini><Section name=\"MAPS\"><Key name=\"FPS\">8</Key>"
                                               "<Key name=\"FRAME\">spark%%.tga</Key>"
                                               "<Key name=\"LOOPED\">2</Key></Section></Ini>"));
    TextureHandle t = -1;
    ASSERT_TRUE(device->LoadTexture(&t, String("spark.ani"), 0)) << (captured.lines.empty() ? "" : captured.lines[0]);
    // Sixteen frames need only eight objects, because the way back uses the same textures again.
    // Numbers without a file, from 08 on, add no object and log nothing.
    EXPECT_EQ(8, device->Textures().ObjectCount());
    EXPECT_TRUE(captured.lines.empty()) << captured.lines[0];
    String name;
    device->GetTextureName(&t, name);
    EXPECT_STREQ("spark.ani", name.text());

    // 16 frames: t picks by fraction, t = 2 holds the last frame.
    ASSERT_TRUE(device->SetTexture(0, &t, 0.0f));
    Draw();
    FakeTexture* first = Bound(0);
    ASSERT_TRUE(device->SetTexture(0, &t, 2.0f));
    Draw();
    EXPECT_EQ(first, Bound(0)) << "the last of forth-and-back is frame 0 again";
    // Half-way along indices 0 to 15 is 7.5. Indices 7 and 8 both show picture 7, so the check
    // holds whichever way the fraction is rounded.
    ASSERT_TRUE(device->SetTexture(0, &t, 0.5f));
    Draw();
    EXPECT_EQ(0x70u, Bound(0)->levels[0]->Pixel32(0, 0) & 0xFF) << "frame 7 of 0..7, 7..0";

    // The animation is still bound at stage 0. One release must free all eight frame textures and
    // also take the bound one out of the cache.
    EXPECT_EQ(0, device->ReleaseTexture(&t));
    EXPECT_EQ(0, fakeLiveTextures);
    EXPECT_EQ(nullptr, device->Cache().texSent[0]);
}

TEST_F(TextureTest, MarkerlessFileIsAPlainImageAndParseErrorsAreLogged)
{
    // The XML after the marker breaks off inside a tag, so the parser fails and the load fails
    // with it, leaving one line that names the file.
    ASSERT_TRUE(WriteFileText("broken.ani", std::string(ANIMATED_TEXTURE_MARKER) + "<Ini><Section name="));
    TextureHandle t = -1;
    EXPECT_FALSE(device->LoadTexture(&t, String("broken.ani"), 0));
    EXPECT_EQ(1, CountLog("parse error: file: broken.ani err: "));
    // This one parses, but without a FRAME key there is nothing to list, which is a failure with
    // its own message.
    ASSERT_TRUE(
        WriteFileText("empty.ani", std::string(ANIMATED_TEXTURE_MARKER) +
                                       "<Ini><Section name=\"MAPS\"><Key name=\"FPS\">8</Key></Section></Ini>"));
    EXPECT_FALSE(device->LoadTexture(&t, String("empty.ani"), 0));
    EXPECT_EQ(1, CountLog("shader: empty.ani tex frames are not specified"));
    WriteTga("plain.tga", 4, 4, 0xFF00FF00u);
    EXPECT_TRUE(device->LoadTexture(&t, String("plain.tga"), 0));
    device->ReleaseTexture(&t);
}

TEST_F(TextureTest, TimedFramesFollowTheFrameClock)
{
    TexEntry entry;
    entry.SetDefaults(D3DTEXF_POINT);
    entry.fps = 8;
    entry.looped = 1;
    // A negative t means "use the clock". Eight frames at 8 per second last 1000 ms, so 1500 ms is
    // half-way through the second round: 0.5 x 7 = 3.5, cut to 3, the same frame as t = 0.5 gives.
    // At 2000 ms a new round begins.
    EXPECT_EQ(3, SelectFrame(&entry, 8, -1.0f, 1500));
    EXPECT_EQ(0, SelectFrame(&entry, 8, -1.0f, 2000));
    EXPECT_EQ(3, SelectFrame(&entry, 8, 0.5f, 0));
    EXPECT_EQ(7, SelectFrame(&entry, 8, 2.0f, 0));
    entry.fps = 0;
    EXPECT_EQ(0, SelectFrame(&entry, 8, -1.0f, 1500));
    // A period that rounds to 0 ms must not divide by zero.
    entry.fps = 100000;
    // Eight frames at 100000 per second last 0.08 ms, which is 0 in whole milliseconds. Which
    // frame comes out is left open; it must only not lie past the last one, looped or not.
    EXPECT_LE(SelectFrame(&entry, 8, -1.0f, 12345), 7);
    entry.looped = 0;
    EXPECT_LE(SelectFrame(&entry, 8, -1.0f, 12345), 7);

    // Played once: starts at the first timed binding and holds the end.
    entry.fps = 8;
    // A start time of 0 means "not started yet". The next timed call stores its clock value there,
    // so 1000 becomes frame 0 and 1500 is 500 ms in. It has to be zeroed again before the wrap
    // case below.
    entry.startTime = 0;
    EXPECT_EQ(0, SelectFrame(&entry, 8, -1.0f, 1000));
    EXPECT_EQ(3, SelectFrame(&entry, 8, -1.0f, 1500));
    EXPECT_EQ(7, SelectFrame(&entry, 8, -1.0f, 9000));
    // Started 200 ms before the clock wraps: 500 ms later it is half-way
    // through, not back at its first frame.
    entry.startTime = 0;
    // This is 200 ms before the 32-bit clock returns to 0. Unsigned subtraction carries the
    // elapsed time across: at 300 it is 200 + 300 = 500 ms, frame 3, and at 2000 it is 2200 ms,
    // past the end.
    EXPECT_EQ(0, SelectFrame(&entry, 8, -1.0f, 0xFFFFFFFFu - 199));
    EXPECT_EQ(3, SelectFrame(&entry, 8, -1.0f, 300));
    EXPECT_EQ(7, SelectFrame(&entry, 8, -1.0f, 2000));

    // Through SetTexture with the fed clock.
    for (int i = 0; i < 8; ++i)
        WriteTga(("f" + std::to_string(i) + ".tga").c_str(), 4, 4, 0xFF000000u | (uint32_t)i);
    ASSERT_TRUE(WriteFileText("f.ani", std::string(ANIMATED_TEXTURE_MARKER) +
                                           "<Ini><Section name=\"MAPS\"><Key name=\"FPS\">8</Key>"
                                           "<Key name=\"FRAME\">f%.tga</Key><Key name=\"LOOPED\">1</Key>"
                                           "</Section></Ini>"));
    TextureHandle t = -1;
    ASSERT_TRUE(device->LoadTexture(&t, String("f.ani"), 0));
    // The timer has to be in place before the binding that reads it. At 1500 ms the looped file
    // shows frame 3, whose lowest byte is 3. TearDown takes the timer out again.
    coreServices->m_timer = &timer;
    clockNow = 1500;
    ASSERT_TRUE(device->SetTexture(1, &t, -1.0f));
    Draw();
    EXPECT_EQ(3u, Bound(1)->levels[0]->Pixel32(0, 0) & 0xFF);
    device->ReleaseTexture(&t);
}

TEST_F(TextureTest, FramePatternIsExpandedByConcatenation)
{
    // Of four percent signs only three become digits, and the fourth stays in the suffix. The name
    // is joined from its parts and not used as a printf format, so the "%s" in it remains plain
    // text.
    FramePattern p = SplitFramePattern("a%%%%b%s.tga");
    EXPECT_EQ("a", p.prefix);
    EXPECT_EQ(3, p.digits);
    EXPECT_EQ("%b%s.tga", p.suffix);
    EXPECT_EQ("a007%b%s.tga", FrameName(p, 7));
    // Three digits reach 10 x 10 x 10 - 1 = 999. Numbers are padded with zeros to that width, as
    // in a007.
    EXPECT_EQ(999, LastFrameNumber(p));
    FramePattern none = SplitFramePattern("plain.tga");
    // Without a percent sign there are no digits, and the frame number leaves the name unchanged.
    EXPECT_EQ(0, none.digits);
    EXPECT_EQ("plain.tga", FrameName(none, 3));
    EXPECT_EQ("x5", FrameName(SplitFramePattern("x%"), 5));
    EXPECT_FALSE(DataFileNameAllowed("\\\\host\\share\\a.tga"));
    EXPECT_FALSE(DataFileNameAllowed("d:\\a.tga"));
    EXPECT_TRUE(DataFileNameAllowed("data\\tex\\a.tga"));
}

TEST_F(TextureTest, BindingSendsTheEntrySamplerSettings)
{
    WriteTga("s.tga", 4, 4, 0xFFFFFFFFu);
    TextureHandle t = -1;
    ASSERT_TRUE(device->LoadTexture(&t, String("s.tga"), 1));
    device->SetTextureParam(&t, 3, 3);
    device->SetTextureParam(&t, 4, 2);
    device->SetTextureParam(&t, 0, 4);
    device->SetTextureParam(&t, 6, 0x123456);
    device->SetTextureParam(&t, 8, 2);
    // The level-of-detail bias comes from a console variable and not from the texture's entry. It
    // is set before the binding, which is when the sampler settings are put together.
    engineCore.vidTexLodBias.Set("-0.5");
    ASSERT_TRUE(device->SetTexture(0, &t, 0.0f));
    Draw();
    auto stage = [&](int type) {
        // The last recorded value wins, as it does on a real device. 0xDEAD remains if the state
        // was not sent at all, so a missing call fails the comparison rather than passing as 0.
        uint64_t last = 0xDEAD;
        for (const FakeCall& c : fake->calls)
            if (c.name == "SetTextureStageState" && c.a == 0 && (int)c.b == type)
                last = c.c;
        return last;
    };
    EXPECT_EQ((uint64_t)D3DTADDRESS_CLAMP, stage(D3DTSS_ADDRESSU));
    EXPECT_EQ((uint64_t)D3DTADDRESS_WRAP, stage(D3DTSS_ADDRESSV));
    EXPECT_EQ((uint64_t)D3DTEXF_LINEAR, stage(D3DTSS_MIPFILTER));
    EXPECT_EQ(0x123456u, stage(D3DTSS_BORDERCOLOR));
    EXPECT_EQ(2u, stage(D3DTSS_MAXMIPLEVEL));
    float bias = -0.5f;
    uint32_t bits;
    memcpy(&bits, &bias, 4);
    EXPECT_EQ(bits, stage(D3DTSS_MIPMAPLODBIAS));
    // engineCore is shared by the tests, so a bias left at -0.5 would carry over into later ones.
    ResetVideoVariables();
    device->ReleaseTexture(&t);
}

TEST_F(TextureTest, ReleasedTextureLeavesTheStateCache)
{
    WriteTga("c.tga", 4, 4, 0xFFFFFFFFu);
    TextureHandle t = -1;
    ASSERT_TRUE(device->LoadTexture(&t, String("c.tga"), 0));
    ASSERT_TRUE(device->SetTexture(0, &t, 0.0f));
    Draw();
    ASSERT_NE(nullptr, Bound(0));
    fake->ClearCalls();
    // Releasing a bound texture unbinds it at once, without waiting for a draw. If the cache kept
    // the old pointer, a new texture created at the same address would look already bound and
    // would not be sent.
    device->ReleaseTexture(&t);
    EXPECT_EQ(nullptr, device->Cache().texSent[0]);
    EXPECT_EQ(nullptr, device->Cache().texPending[0]);
    ASSERT_EQ(1, fake->Count("SetTexture"));
    EXPECT_EQ(0u, fake->calls[0].b);
    // Pending but never drawn: forgotten too.
    ASSERT_TRUE(device->LoadTexture(&t, String("c.tga"), 0));
    // Stage 1 only has a request waiting here. It must be dropped too, or the next flush would
    // send a released texture.
    ASSERT_TRUE(device->SetTexture(1, &t, 0.0f));
    device->ReleaseTexture(&t);
    EXPECT_EQ(nullptr, device->Cache().texPending[1]);
}

TEST_F(TextureTest, FillTextureClampsToTheLevelAndReadsRowsAtTheSourceWidth)
{
    TextureHandle t = -1;
    // A 4 x 4 texture halves to 2 x 2 and 1 x 1, which makes the three levels checked below.
    ASSERT_TRUE(device->CreateTexture(&t, 4, 4, 3 | 0x8000));
    ASSERT_TRUE(device->SetTexture(0, &t, 0.0f));
    Draw();
    FakeTexture* tex = Bound(0);
    ASSERT_NE(nullptr, tex);
    ASSERT_EQ(3u, tex->GetLevelCount());
    ASSERT_EQ(D3DFMT_A8R8G8B8, tex->levels[1]->m_desc.Format);
    // Level 1 is 2 x 2: a 3-wide source is read with stride 3 and clamped.
    const uint8_t grey[6] = {127, 128, 9, 200, 255, 9};
    // Kind 3 copies the grey byte into all four channels, so 127 becomes 0x7F7F7F7F and 200
    // becomes 0xC8C8C8C8. The 9s are the third column, outside the 2 x 2 level, and must not turn
    // up anywhere.
    ASSERT_TRUE(device->FillTexture(&t, 3, 2, grey, 3, 1));
    FakeSurface* level = tex->levels[1];
    EXPECT_EQ(0x7F7F7F7Fu, level->Pixel32(0, 0));
    EXPECT_EQ(0x80808080u, level->Pixel32(1, 0));
    EXPECT_EQ(0xC8C8C8C8u, level->Pixel32(0, 1)) << "row 1 starts 3 bytes on";
    EXPECT_EQ(0xFFFFFFFFu, level->Pixel32(1, 1));
    // Back at zero: the fill released the lock it took on the level.
    EXPECT_EQ(0, level->locks);
    // Level 7 doesn't exist, so there is no surface to lock. The call after it uses kind 9, for
    // which there is no packing, and fails as well.
    EXPECT_FALSE(device->FillTexture(&t, 3, 2, grey, 3, 7));
    EXPECT_EQ(1, CountLog("cannot lock texture surface"));
    EXPECT_FALSE(device->FillTexture(&t, 3, 2, grey, 9, 0));
    device->ReleaseTexture(&t);
}

TEST_F(TextureTest, FillTextureKindsOnA8R8G8B8)
{
    TextureHandle t = -1;
    ASSERT_TRUE(device->CreateTexture(&t, 2, 1, 1));
    ASSERT_TRUE(device->SetTexture(0, &t, 0.0f));
    Draw();
    FakeSurface* level = Bound(0)->levels[0];
    ASSERT_EQ(D3DFMT_A8R8G8B8, level->m_desc.Format);
    const uint8_t grey[2] = {0x40, 0x80};
    // Kind 2 gives an opaque grey: 0x40 becomes 0xFF404040. Kind 3 below puts the byte into alpha
    // as well, and kind 4 copies whole ARGB pixels.
    ASSERT_TRUE(device->FillTexture(&t, 2, 1, grey, 2, 0));
    EXPECT_EQ(0xFF404040u, level->Pixel32(0, 0));
    ASSERT_TRUE(device->FillTexture(&t, 2, 1, grey, 3, 0));
    EXPECT_EQ(0x80808080u, level->Pixel32(1, 0));
    const uint32_t argb[2] = {0x11223344u, 0x55667788u};
    ASSERT_TRUE(device->FillTexture(&t, 2, 1, argb, 4, 0));
    EXPECT_EQ(0x55667788u, level->Pixel32(1, 0));
    device->ReleaseTexture(&t);
}

TEST_F(TextureTest, CreateTextureKindsAndFailures)
{
    TextureHandle t = -1;
    EXPECT_FALSE(device->CreateTexture(&t, 4, 4, 5));
    EXPECT_EQ(-1, t);
    // The fake consults this flag while running, so creation can be made to fail long after
    // Create. The failed attempt must leave no object behind.
    setup.failTextureCreation = true;
    EXPECT_FALSE(device->CreateTexture(&t, 64, 32, 0));
    // The text is compared as it stands, without spaces before "usage" and "fmt", so a change to
    // the message has to be made here too.
    EXPECT_EQ(1, CountLog("failed to create dynamic texture:sx = 64 sy = 32usage = rtfmt = "));
    EXPECT_EQ(0, device->Textures().ObjectCount());
    setup.failTextureCreation = false;
    ASSERT_TRUE(device->CreateTexture(&t, 64, 32, 0));
    String name;
    device->GetTextureName(&t, name);
    EXPECT_STREQ("", name.text());
    device->ReleaseTexture(&t);
}

TEST_F(TextureTest, RenderTargetSurvivesAResetAndRendersWithDepth)
{
    TextureHandle rt = -1;
    ASSERT_TRUE(device->CreateTexture(&rt, 64, 64, 0));
    ASSERT_TRUE(device->RenderToTexStart(&rt, true));
    EXPECT_EQ(1, fake->Count("CreateDepthStencilSurface"));
    device->RenderToTexEnd();
    // Direct3D 8 refuses a reset while render targets in the default pool exist, so they are
    // released first and made anew afterwards. The handle stays the same, and one live texture
    // shows that the old one is gone and a new one is there.
    ASSERT_TRUE(device->SetMode(nullptr, 640, 480, false, 0));
    EXPECT_EQ(1, fakeLiveTextures);
    ASSERT_TRUE(device->SetTexture(0, &rt, 0.0f));
    Draw();
    ASSERT_NE(nullptr, Bound(0));
    EXPECT_EQ((DWORD)D3DUSAGE_RENDERTARGET, Bound(0)->usage);
    // The depth surfaces went with the reset and come back on demand.
    fake->ClearCalls();
    ASSERT_TRUE(device->RenderToTexStart(&rt, false));
    EXPECT_EQ(1, fake->Count("CreateDepthStencilSurface"));
    device->RenderToTexEnd();

    // A render target that can't be made again doesn't fail the mode change. It is only logged,
    // once by its index and once in the total, and its handle can still be released.
    setup.failTextureCreation = true;
    ASSERT_TRUE(device->SetMode(nullptr, 800, 600, false, 0));
    EXPECT_EQ(1, CountLog("cannot restore texmap 0"));
    EXPECT_EQ(1, CountLog("TexMan failed to restore 1 textures"));
    setup.failTextureCreation = false;
    device->ReleaseTexture(&rt);
}

TEST_F(TextureTest, RenderToTexStartChecksSizesAndUndoesFailures)
{
    TextureHandle small = -1, large = -1, wide = -1;
    // Both sizes fall into the class 32-63, but Direct3D needs a depth surface at least as large
    // as the target, so one made for 40 x 40 cannot serve 60 x 60.
    ASSERT_TRUE(device->CreateTexture(&small, 40, 40, 0));
    ASSERT_TRUE(device->CreateTexture(&large, 60, 60, 0));
    ASSERT_TRUE(device->CreateTexture(&wide, 2048, 16, 0));
    ASSERT_TRUE(device->RenderToTexStart(&small, true));
    device->RenderToTexEnd();
    // Same class (32-63), larger texture: a new depth surface.
    ASSERT_TRUE(device->RenderToTexStart(&large, true));
    EXPECT_EQ(2, fake->Count("CreateDepthStencilSurface"));
    device->RenderToTexEnd();
    // A target too wide for any depth class is still usable: the call succeeds, logs the size and
    // goes on without depth.
    ASSERT_TRUE(device->RenderToTexStart(&wide, true));
    EXPECT_EQ(1, CountLog("ERROR! RenderToTexStart:: rt is too large: 2048"));
    EXPECT_EQ(0u, fake->calls.back().c) << "set without a depth surface";
    device->RenderToTexEnd();

    Viewport before;
    device->GetViewport(&before);
    int depthBefore = device->GetDepthMode();
    // A start that fails half-way has to put back what it changed. The depth mode is compared
    // right after this failure, the viewport only after the second one, so it covers both.
    setup.failSetRenderTarget = true;
    EXPECT_FALSE(device->RenderToTexStart(&small, false));
    EXPECT_EQ(1, CountLog("ERROR! RenderToTexStart:: Cannot set rt"));
    EXPECT_EQ(depthBefore, device->GetDepthMode());
    setup.failSetRenderTarget = false;
    // No texture was given this handle, so the call already fails at fetching the surface, before
    // any target is set.
    TextureHandle bogus = 99;
    EXPECT_FALSE(device->RenderToTexStart(&bogus, true));
    EXPECT_EQ(1, CountLog("ERROR! RenderToTexStart:: Cannot get surface level"));
    Viewport after;
    device->GetViewport(&after);
    EXPECT_EQ(before.width, after.width);
    device->ReleaseTexture(&small);
    device->ReleaseTexture(&large);
    device->ReleaseTexture(&wide);
}

TEST_F(TextureTest, CopyTextureCopiesLevelZero)
{
    WriteTga("src.tga", 4, 4, 0xFF336699u);
    TextureHandle src = -1, dst = -1;
    ASSERT_TRUE(device->LoadTexture(&src, String("src.tga"), 0));
    ASSERT_TRUE(device->CreateTexture(&dst, 4, 4, 1));
    ASSERT_TRUE(device->CopyTexture(&dst, &src));
    std::vector<uint32_t> pixels(16);
    ASSERT_TRUE(device->ReadTexturePixels(pixels.data(), &dst, 4, 4));
    // Texel 5 is the second of the second row. All source texels are alike, so a single one shows
    // that the copy arrived.
    EXPECT_EQ(0xFF336699u, pixels[5]);
    // An empty handle has no surface to copy from: the call fails and logs it.
    TextureHandle none = -1;
    EXPECT_FALSE(device->CopyTexture(&dst, &none));
    EXPECT_EQ(1, CountLog("cannot acquire surfaces to copy"));
    device->ReleaseTexture(&src);
    device->ReleaseTexture(&dst);
}

}  // namespace

// FillTexture's packings on the texture formats a device may choose, with
// fixed expected texels: grey bytes 127, 128 and 200 (kinds 2 and 3) and
// the ARGB pixels 0x80FF8040 and 0x7F102030 (kind 4).
class FillTextureFormats : public FakeDeviceTest
{
protected:
    struct Case
    {
        int createKind;
        D3DFORMAT format;
        int fillKind;
        // Kind 4 rows list only two texels. The third is then zero and is not compared.
        uint32_t expected[3];
    };
    void Check(const std::set<int>& offered, const std::vector<Case>& cases)
    {
        // The offered formats must be set before Create, so that the device chooses from this
        // list.
        setup.textureFormats = offered;
        Create();
        for (const Case& c : cases) {
            SCOPED_TRACE("created as kind " + std::to_string(c.createKind) + ", filled as kind " +
                         std::to_string(c.fillKind));
            TextureHandle t = -1;
            ASSERT_TRUE(device->CreateTexture(&t, 4, 1, c.createKind));
            ASSERT_TRUE(device->SetTexture(0, &t, 0.0f));
            Draw();
            FakeTexture* tex = static_cast<FakeTexture*>(device->Cache().texSent[0]);
            ASSERT_NE(nullptr, tex);
            FakeSurface* level = tex->levels[0];
            ASSERT_EQ(c.format, level->m_desc.Format);
            const uint8_t grey[3] = {127, 128, 200};
            const uint32_t argb[3] = {0x80FF8040u, 0x7F102030u, 0x00000000u};
            const void* source = c.fillKind == 4 ? (const void*)argb : (const void*)grey;
            // Kind 4 fills two pixels of four bytes, the grey kinds three of one byte. Both are
            // narrower than the 4-wide texture, so these are partial fills.
            ASSERT_TRUE(device->FillTexture(&t, c.fillKind == 4 ? 2 : 3, 1, source, c.fillKind, 0));
            for (int x = 0; x < (c.fillKind == 4 ? 2 : 3); ++x)
                EXPECT_EQ(c.expected[x], level->Pixel32(x, 0)) << std::hex << "texel " << x;
            // Unbinding and drawing before the release leaves stage 0 empty for the next case, so
            // the texture found there is that case's own.
            device->SetTexture(0, nullptr, 0.0f);
            Draw();
            device->ReleaseTexture(&t);
        }
    }
};

TEST_F(FillTextureFormats, SixteenBitPackings)
{
    // A1R5G5B5 keeps the top five bits: 127 >> 3 is 15, and with alpha set 1 01111 01111 01111 is
    // 0xBDEF. A4R4G4B4 keeps four: 127 >> 4 is 7, hence 0xF777, or 0x7777 when alpha follows the
    // grey. The pixel 0x80FF8040 becomes 0x8F84.
    Check({D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4},
          {
              {2, D3DFMT_A1R5G5B5, 2, {0xBDEF, 0xC210, 0xE739}},
              // Alpha is set from 128 up: 127 leaves it clear.
              {2, D3DFMT_A1R5G5B5, 3, {0x3DEF, 0xC210, 0xE739}},
              {2, D3DFMT_A1R5G5B5, 4, {0xFE08, 0x0886}},
              {3, D3DFMT_A4R4G4B4, 2, {0xF777, 0xF888, 0xFCCC}},
              {3, D3DFMT_A4R4G4B4, 3, {0x7777, 0x8888, 0xCCCC}},
              {3, D3DFMT_A4R4G4B4, 4, {0x8F84, 0x7123}},
          });
}

TEST_F(FillTextureFormats, ThirtyTwoBitPackings)
{
    // With a 32-bit format on offer both kinds choose it over the 16-bit ones. No bits are lost:
    // 200 stays 0xC8.
    Check({D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8},
          {
              {2, D3DFMT_A8R8G8B8, 2, {0xFF7F7F7F, 0xFF808080, 0xFFC8C8C8}},
              {3, D3DFMT_A8R8G8B8, 3, {0x7F7F7F7F, 0x80808080, 0xC8C8C8C8}},
              {2, D3DFMT_A8R8G8B8, 4, {0x80FF8040, 0x7F102030}},
          });
}

// Load flag 4 asks for no compression and 8 for full alpha: on a device
// that offers DXT5, only 0 and 8 compress a plain image.
class LoadFlagFormats : public FakeDeviceTest
{
protected:
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        ASSERT_TRUE(folder.Create("render_load_flags"));
        ASSERT_TRUE(folder.Enter());
        // DXT5 has to be offered before Create; otherwise there would be no compressed format for
        // the flags to choose or decline.
        setup.textureFormats = {D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_DXT5};
        Create();
    }
    void TearDown() override
    {
        FakeDeviceTest::TearDown();
        folder.Remove();
    }
    TempFolder folder;
};

TEST_F(LoadFlagFormats, NoCompressionAndFullAlphaPickTheirFormats)
{
    ASSERT_TRUE(WriteFileBytes("p.tga", MakeTga(8, 8, 32, false, [](int x, int y) { return Quadrants(x, y, 8, 8); })));
    struct Case
    {
        int flags;
        D3DFORMAT format;
    } cases[] = {{0, D3DFMT_DXT5}, {4, D3DFMT_A8R8G8B8}, {8, D3DFMT_DXT5}, {12, D3DFMT_A8R8G8B8}};
    // Flags 12 sets both bits, and the request for no compression wins over the one for full
    // alpha, giving A8R8G8B8.
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        TextureHandle t = -1;
        ASSERT_TRUE(device->LoadTexture(&t, String("p.tga"), c.flags));
        ASSERT_TRUE(device->SetTexture(0, &t, 0.0f));
        Draw();
        FakeTexture* tex = static_cast<FakeTexture*>(device->Cache().texSent[0]);
        ASSERT_NE(nullptr, tex);
        EXPECT_EQ(c.format, tex->levels[0]->m_desc.Format);
        // The same file is loaded in all four cases, so the texture must be gone completely before
        // the next one. A count of 0 below shows that, and the next load can't pick up an entry
        // made with other flags.
        device->SetTexture(0, nullptr, 0.0f);
        Draw();
        EXPECT_EQ(0, device->ReleaseTexture(&t));
    }
}
