// The Application's 2-D services: the quad batch, the fonts and the console
// view are bound to the device from start-up to shutdown, the lens-flare
// textures load at start-up and go at shutdown, the console is drawn in the
// frame, "benchmark" runs the renderer benchmark into the console and the
// log, and particle systems draw through the batch's world-space side.
#include "app_fixture.h"

#include "console.h"
#include "enginecore.h"
#include "image_fixtures.h"
#include "lensflare.h"
#include "particles.h"
#include "quadbatch.h"
#include "text.h"

namespace {

// A 24-bit bitmap of side x side red pixels.
void WriteBmp(const char* name, int side)
{
    WriteFileBytes(name, MakeBmp(side, side, 24, [](int, int) { return 0xFF0000u; }));
}

// Draw calls between the game's Render (marked by the recording app) and
// EndScene: what the frame drew after the game.
int DrawsAfterRender(FakeDevice* fake)
{
    int draws = 0;
    for (const FakeCall& c : fake->calls) {
        if (c.name == "EndScene")
            break;
        if (c.name == "DrawIndexedPrimitive")
            ++draws;
    }
    return draws;
}

void OpenConsole()
{
    Event gained = {0.0f, EVENT_FOCUS_GAINED, 0, 0, 0, 0};
    engineCore.consolePtr->OnEvent(&gained);
}

void CloseConsole()
{
    Event lost = {0.0f, EVENT_FOCUS_LOST, 0, 0, 0, 0};
    engineCore.consolePtr->OnEvent(&lost);
}

uint32_t fastClock = 0;
uint32_t FastClock()
{
    fastClock += 250;
    return fastClock;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST_F(AppTest, TwoDServicesLiveFromTheDeviceToShutdown)
{
    EXPECT_EQ(nullptr, app->Quads()->Device());
    CreateDirectoryA("data\\fx", nullptr);
    WriteBmp("data\\fx\\flare2.bmp", 8);
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->Device(), app->Quads()->Device());
    // Only the flare whose file exists has a texture.
    for (int i = 0; i < FlareTextures::COUNT; ++i)
        EXPECT_EQ(i == 2, app->Flares()->m_textures.handles[i] >= 0) << "flare " << i;

    // A closed console draws nothing over the game; an open one draws its
    // background and rows through the quad batch, in the console's font.
    FakeDevice* fake = LastFakeD3D8()->lastDevice;
    fake->ClearCalls();
    app->Frame();
    EXPECT_EQ(0, DrawsAfterRender(fake));
    EXPECT_EQ(0, app->Text()->FontCount());
    engineCore.consolePtr->Print("a row of text\n");
    OpenConsole();
    fake->ClearCalls();
    app->Frame();
    EXPECT_GE(DrawsAfterRender(fake), 2);
    EXPECT_EQ(1, app->Text()->FontCount());
    EXPECT_EQ(1, fake->Count("Present"));

    std::vector<std::string> lines = Stop();
    EXPECT_EQ("Log end", lines.back());
    EXPECT_EQ(0, app->Text()->FontCount());
    for (TextureHandle h : app->Flares()->m_textures.handles)
        EXPECT_EQ(-1, h);
    EXPECT_EQ(nullptr, app->Quads()->Device());
    // The console outlives the Application: with the device gone it draws
    // through nothing.
    engineCore.consolePtr->Draw();
    CloseConsole();
}

TEST_F(AppTest, FailedGameInitReleasesTheTwoDServices)
{
    CreateDirectoryA("data\\fx", nullptr);
    WriteBmp("data\\fx\\flare0.bmp", 8);
    app->initResult = false;
    EXPECT_FALSE(Start());
    EXPECT_EQ(-1, app->Flares()->m_textures.handles[0]);
    EXPECT_EQ(nullptr, app->Quads()->Device());
    OpenConsole();
    engineCore.consolePtr->Draw();
    CloseConsole();
}

TEST_F(AppTest, BenchmarkCommandPrintsToTheConsoleAndTheLog)
{
    ASSERT_TRUE(Start());
    app->UseClock(FastClock);
    FakeDevice* fake = LastFakeD3D8()->lastDevice;
    fake->ClearCalls();
    engineCore.consolePtr->Execute("/benchmark");
    // Twelve measurements of presented frames of its own.
    EXPECT_GE(fake->Count("Present"), 12);
    std::string text = engineCore.consolePtr->GetText().text();
    EXPECT_NE(std::string::npos, text.find("Fillrate (640x480)")) << text;
    EXPECT_NE(std::string::npos, text.find("No texture, no zbuffer, no blend: "));
    EXPECT_NE(std::string::npos, text.find("MTris/sec"));
    EXPECT_EQ(std::string::npos, text.find("not available"));

    std::vector<std::string> lines = AppLines(Stop());
    int fill = 0, tnl = 0;
    for (const std::string& l : lines) {
        fill += EndsWith(l, " MB/sec");
        tnl += EndsWith(l, " MTris/sec");
    }
    EXPECT_EQ(8, fill);
    EXPECT_EQ(4, tnl);
    EXPECT_TRUE(HasLine(lines, "Fillrate (640x480)"));
}

TEST_F(AppTest, ParticleSystemsDrawThroughTheWorldSideOfTheBatch)
{
    ASSERT_TRUE(Start());
    WorldQuadBatch* quads = app->ParticleQuads();
    ASSERT_NE(nullptr, quads);
    app->SetTimerFrame(4);
    quads->Begin(0);
    for (int q = 0; q < 2; ++q) {
        WorldQuadVertex* v = quads->ReserveWorldQuad();
        for (int i = 0; i < 4; ++i)
            v[i] = WorldQuadVertex{(float)i, (float)q, 1.0f, 0xFFFFFFFFu, 0.0f, 1.0f};
    }
    EXPECT_EQ(8, app->Quads()->PendingVertices());
    FakeDevice* fake = LastFakeD3D8()->lastDevice;
    fake->ClearCalls();
    quads->Flush();
    EXPECT_EQ(0, app->Quads()->PendingVertices());
    ASSERT_EQ(1, fake->Count("DrawIndexedPrimitive"));
    // Two quads of 24-byte vertices from this frame's world buffer.
    for (const FakeCall& c : fake->calls) {
        if (c.name == "DrawIndexedPrimitive") {
            EXPECT_EQ(4u, c.c);
        } else if (c.name == "SetStreamSource") {
            EXPECT_EQ(24u, c.c);
        }
    }
}

// A frame that stalls while back-quote is held makes the input module repeat
// the key: the repeat must not close the console that the press opened.
TEST_F(AppTest, HeldBackQuoteTogglesTheConsoleOnce)
{
    ASSERT_TRUE(Start());
    app->AllowConsole(true);
    Console* console = engineCore.consolePtr;
    auto send = [&](int type) {
        Event e = {0.0f, type, PackKey(0x60, 0x29), 0, 0, 0};
        app->OnEvent(&e);
    };
    send(EVENT_KEY_DOWN);
    EXPECT_EQ(Console::STATE_OPEN, console->State());
    send(EVENT_KEY_DOWN);  // auto-repeat
    send(EVENT_KEY_DOWN);
    EXPECT_EQ(Console::STATE_OPEN, console->State());
    send(EVENT_KEY_UP);
    send(EVENT_KEY_DOWN);
    EXPECT_NE(Console::STATE_OPEN, console->State());
    send(EVENT_KEY_UP);
    send(EVENT_KEY_DOWN);
    EXPECT_EQ(Console::STATE_OPEN, console->State());
    send(EVENT_KEY_UP);
    // Losing the activation forgets a key whose release went unseen.
    send(EVENT_KEY_DOWN);
    Event inactive = {0.0f, EVENT_ACTIVATE, 0, 0, 0, 0};
    app->OnEvent(&inactive);
    EXPECT_NE(Console::STATE_OPEN, console->State());
    send(EVENT_KEY_DOWN);
    EXPECT_EQ(Console::STATE_OPEN, console->State());
    CloseConsole();
}
