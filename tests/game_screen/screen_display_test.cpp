// The Game on Wine's Direct3D 8 under the test display, in one process and
// on a clock of the test's own: the main menu over the menu level (its
// backdrop and the god rays), a started level seen by a fixed camera (earth
// tops, rock tops, walls and floor, each in a flat colour of its own), the
// veil while the level's page is open, the HUD texts once the page has been
// closed for 500 ms, and no resource of the Game left on the device at
// shutdown. Pictures come from SaveScreenshot.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "enginecore.h"
#include "game.h"
#include "image_fixtures.h"
#include "menu.h"
#include "render_probe.h"
#include "screenshot_image.h"
#include "tempfolder.h"
#include "test_window.h"

namespace {

// The test's clock: it moves only when the test moves it, or by step at
// every reading while the splash screens run.
uint32_t clockNow = 100000;
uint32_t clockStep = 0;
uint32_t TestClock()
{
    clockNow += clockStep;
    return clockNow;
}

const int WIDTH = 640, HEIGHT = 480;
const float WALLS_SCALE = 2.0f;  // earth tops at 200, rock tops at 400

// The level seen by the camera: earth on the left, a dug pit of 4 x 6 cells
// in the middle, rock on the right.
const char* const PLAY_LEVEL =
    "<level>\n"
    " <name val=\"Screen\" />\n"
    " <texPassNo val=\"data\\textures\\earth.tga\" />\n"
    " <texFins val=\"data\\textures\\walls.tga\" />\n"
    " <texBlocking0 val=\"data\\textures\\rock.tga\" />\n"
    " <texBackground val=\"data\\textures\\floor.tga\" />\n"
    " <ambient val=\"ffffffff\" />\n"
    " <diffuseNonBlocking val=\"ffffffff\" />\n"
    " <diffuseBlocking val=\"ffffffff\" />\n"
    " <diffuseBackground val=\"ffffffff\" />\n"
    " <theme val=\"space\" />\n"
    " <fogging enable=\"0\" start=\"900\" end=\"3200\" color=\"ff000000\" />\n"
    " <difficulty val=\"0\" />\n"
    " <sizes x=\"12\" y=\"10\" />\n"
    " <ground r0=\"........xxxx\" r1=\"........xxxx\" r2=\"....****xxxx\" r3=\"....****xxxx\"\n"
    "  r4=\"....****xxxx\" r5=\"....****xxxx\" r6=\"....****xxxx\" r7=\"....****xxxx\"\n"
    "  r8=\"........xxxx\" r9=\"........xxxx\" />\n"
    "</level>\n";

// The menu's background level: underwater (god rays), no fog.
const char* const MENU_LEVEL = "<level>\n"
                               " <name val=\"Menu\" />\n"
                               " <texPassNo val=\"data\\textures\\earth.tga\" />\n"
                               " <texFins val=\"data\\textures\\walls.tga\" />\n"
                               " <texBlocking0 val=\"data\\textures\\rock.tga\" />\n"
                               " <texBackground val=\"data\\textures\\floor.tga\" />\n"
                               " <theme val=\"underwater\" />\n"
                               " <fogging enable=\"0\" start=\"900\" end=\"3200\" color=\"ff000000\" />\n"
                               " <sizes x=\"12\" y=\"10\" />\n"
                               "</level>\n";

const char* const SETTINGS =
    "<settings wallsScale=\"2\" menuBk=\"data\\2d\\menubk.tga\" godraysTex=\"data\\fx\\rays.tga\"\n"
    " groundTex=\"data\\textures\\backdrop.tga\" />\n";

// One flat colour, or the caustics as one flat grey frame.
const char* const CAUSTICS =
    "<!-- KVX_SHADER -->\n"
    "<Ini><Section name=\"MAPS\"><Key name=\"FPS\">12</Key>"
    "<Key name=\"FRAME\">data\\textures\\caustics\\flat.tga</Key><Key name=\"LOOPED\">1</Key></Section></Ini>\n";

bool WriteFlat(const std::string& name, int width, int height, uint32_t argb)
{
    return WriteWholeFile(name, [&] {
        Bytes b = MakeTga(width, height, 32, false, [argb](int, int) { return argb; });
        return std::string(b.begin(), b.end());
    }());
}

bool WriteFixtures()
{
    return WriteWholeFile("data\\config.cfg", "<config vidWidth=\"640\" vidHeight=\"480\" vidBkFormat=\"22\" "
                                              "vidDsFormat=\"75\" vidFullScreen=\"0\" />") &&
           WriteWholeFile("data\\settings.xml", SETTINGS) && WriteWholeFile("data\\menuLevel.xml", MENU_LEVEL) &&
           WriteWholeFile("data\\rules.xml", "<rules><difficulty name=\"screen\" val=\"0\"/></rules>") &&
           WriteWholeFile("data\\levels\\screen0.xml", PLAY_LEVEL) &&
           WriteWholeFile("data\\textures\\caustics\\caustics.shader", CAUSTICS) &&
           WriteFlat("data\\textures\\caustics\\flat.tga", 8, 8, 0xFF808080u) &&
           WriteFlat("data\\textures\\earth.tga", 8, 8, 0xFFFF0000u) &&
           WriteFlat("data\\textures\\rock.tga", 8, 8, 0xFF00FF00u) &&
           WriteFlat("data\\textures\\walls.tga", 8, 8, 0xFF0000FFu) &&
           WriteFlat("data\\textures\\floor.tga", 8, 8, 0xFFFFFF00u) &&
           WriteFlat("data\\textures\\backdrop.tga", 8, 8, 0xFF002828u) &&
           WriteFlat("data\\textures\\backdrop2.tga", 8, 8, 0xFF280028u) &&
           WriteFlat("data\\fx\\rays.tga", 8, 8, 0xFFFFFFFFu) && WriteFlat("data\\fx\\dark.tga", 8, 8, 0xFF000000u) &&
           WriteFlat("data\\2d\\menubk.tga", 256, 64, 0xFFFF00FFu) && WriteWholeFile("data\\fx\\bubbles.dds", [] {
               Bytes b = MakeDdsArgb(8, 8, 1, [](int, int) { return 0xFFFFFFFFu; });
               return std::string(b.begin(), b.end());
           }());
}

int Channel(uint32_t c, int i) { return (int)(c >> (16 - 8 * i)) & 0xFF; }

// The Game without the launcher dialog, with a screenshot on request and
// the device's resources counted around its own start-up and shutdown.
class ScreenGame : public Game
{
public:
    bool RunLauncher() override
    {
        Actions().ClearBindings();
        RegisterKeyVars();
        RegisterHiscores();
        return true;
    }
    bool OnInit() override
    {
        before = TakeRenderResources(Device());
        return Game::OnInit();
    }
    void OnShutdown() override
    {
        Game::OnShutdown();
        after = TakeRenderResources(Device());
    }
    void RequestScreenshot() { m_screenshotPending = 1; }

    // Window messages and the queued events.
    void Events()
    {
        PumpMessages();
        Event e;
        while (TakeEvent(&e))
            OnEvent(&e);
    }
    // One pass of the main loop: the events, then a frame.
    void Step()
    {
        Events();
        Frame();
    }
    // A frame to settle (the first draw of a state compiles shaders), then
    // the one that is saved.
    bool Shoot(ScreenImage* image)
    {
        Step();
        RequestScreenshot();
        Step();
        return TakeScreenImage(image) && image->width == WIDTH && image->height == HEIGHT;
    }

    RenderResources before, after;
};


// Where a world point lands on the back buffer under the Game's view and
// projection of this frame (the free camera: no sway, no shake).
bool Project(Game& game, const Vector3& p, int* x, int* y)
{
    Matrix4 view, projection;
    game.ComputeView(&view);
    game.ComputeProjection(&projection);
    Matrix4 m = MatrixMultiply(view, projection);
    float cx = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    float cy = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    if (!(w > 0))
        return false;
    *x = (int)((cx / w + 1) * 0.5f * WIDTH);
    *y = (int)((1 - cy / w) * 0.5f * HEIGHT);
    return *x >= 4 && *y >= 4 && *x < WIDTH - 4 && *y < HEIGHT - 4;
}

// One probe of the ground: a world point and the channels that must lead
// there (0 red, 1 green, 2 blue).
struct Probe
{
    const char* what;
    Vector3 at;
    std::vector<int> leading;
};

// The leading channels are each at least 0x40 and at least twice every
// other channel (the caustics and texture factors only scale brightness).
bool Dominated(uint32_t c, const std::vector<int>& leading)
{
    for (int l : leading) {
        if (Channel(c, l) < 0x40)
            return false;
        for (int o = 0; o < 3; ++o)
            if (std::find(leading.begin(), leading.end(), o) == leading.end() && Channel(c, l) < 2 * Channel(c, o))
                return false;
    }
    return true;
}

// Pixels of the HUD text colour (0xFFDDFFFF, antialiased edges aside) in a
// box around a virtual-screen position.
int TextPixels(const ScreenImage& image, float vx, float vy)
{
    int cx = (int)(vx * WIDTH / 1024), cy = (int)(vy * HEIGHT / 768), n = 0;
    for (int y = cy - 12; y <= cy + 12; ++y)
        for (int x = cx - 45; x <= cx + 45; ++x)
            if (x >= 0 && y >= 0 && x < WIDTH && y < HEIGHT) {
                uint32_t c = image.At(x, y);
                n += Channel(c, 0) >= 0xA0 && Channel(c, 1) >= 0xD0 && Channel(c, 2) >= 0xD0;
            }
    return n;
}

TEST(GameScreenTest, LevelMenuBackdropGodRaysVeilHudAndRelease)
{
    TempFolder temp;
    ASSERT_TRUE(temp.Create("game_screen") && temp.Enter());
    ASSERT_TRUE(WriteFixtures());
    HWND host = MakeTestWindow("ScreenTestHost", "screen test", WIDTH, HEIGHT);
    ASSERT_NE(nullptr, host);

    // A failed check ends the test early: the Game is still shut down and
    // the window goes.
    struct Held
    {
        ScreenGame* game = new ScreenGame;
        HWND window = nullptr;
        bool started = false;
        ~Held()
        {
            if (started)
                game->Shutdown();
            delete game;
            DestroyWindow(window);
        }
    } held;
    held.window = host;
    ScreenGame* game = held.game;
    game->GetTimer()->SetClock(TestClock);
    // The splash screens wait for 8 s of the clock: it runs on by itself
    // until the start-up is over.
    clockStep = 250;
    held.started = game->Init(GetModuleHandleA(nullptr), nullptr, "data\\config.cfg", (HWND__*)host, "log.txt");
    clockStep = 0;
    ASSERT_TRUE(held.started) << "the Game did not start (log.txt)";
    ASSERT_NE(nullptr, game->Device());
    Viewport viewport;
    game->Device()->GetViewport(&viewport);
    ASSERT_EQ((unsigned)WIDTH, viewport.width);
    ASSERT_EQ((unsigned)HEIGHT, viewport.height);

    // ---- The main menu over the menu level, its page open for a second.
    game->Step();
    ASSERT_EQ(MODE_MAIN_MENU, game->Mode());
    ASSERT_TRUE(game->MainMenu()->PageOpen());
    ASSERT_FALSE(game->GameRunning());
    clockNow += 1000;
    ASSERT_GE(game->m_godraysTexture, 0);
    ASSERT_GE(game->m_groundTexture, 0);
    ASSERT_GE(game->m_causticsTexture, 0);
    TextureHandle dark = -1, otherGround = -1;
    ASSERT_TRUE(game->Device()->LoadTexture(&dark, String("data\\fx\\dark.tga"), 2));
    ASSERT_TRUE(game->Device()->LoadTexture(&otherGround, String("data\\textures\\backdrop2.tga"), 2));
    // The menu's selection settles (its timers run on the frame delta).
    for (int i = 0; i < 20; ++i) {
        clockNow += 100;
        game->Step();
    }
    ScreenImage rays, noRays, otherBackdrop;
    ASSERT_TRUE(game->Shoot(&rays));
    // The same frame with black shafts (they add nothing), and with the
    // backdrop's ground texture in another colour.
    TextureHandle godrays = game->m_godraysTexture, ground = game->m_groundTexture;
    game->m_godraysTexture = dark;
    ASSERT_TRUE(game->Shoot(&noRays));
    game->m_groundTexture = otherGround;
    ASSERT_TRUE(game->Shoot(&otherBackdrop));
    game->m_godraysTexture = godrays;
    game->m_groundTexture = ground;
    int backdrop = 0, shafts = 0, shaftsOnBackdrop = 0, darker = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            uint32_t a = rays.At(x, y), b = noRays.At(x, y), c = otherBackdrop.At(x, y);
            // Cyan ground against magenta ground: the backdrop's pixels
            // change their red and green.
            bool onBackdrop = Channel(c, 0) > Channel(b, 0) + 8 && Channel(b, 1) > Channel(c, 1) + 8;
            backdrop += onBackdrop;
            int gain = 0;
            for (int i = 0; i < 3; ++i)
                gain += Channel(a, i) - Channel(b, i);
            if (gain > 24) {
                ++shafts;
                shaftsOnBackdrop += onBackdrop;
            }
            darker += gain < -8;
        }
    printf("menu: backdrop %d px, shafts %d px (%d over the backdrop), darker %d px\n", backdrop, shafts,
           shaftsOnBackdrop, darker);
    EXPECT_GT(backdrop, WIDTH * HEIGHT / 5) << "the backdrop covers a fifth of the screen at least";
    EXPECT_GT(shafts, WIDTH * HEIGHT / 100) << "the god rays brighten a part of the screen";
    EXPECT_GT(shaftsOnBackdrop, shafts / 2) << "the god rays lie over the backdrop";
    EXPECT_EQ(0, darker) << "the god rays only add light";

    // ---- A level: its page opens over it (seen by a fixed camera, without
    // the menu's own drawing: the free camera mode).
    static const char* const LEVEL_BASE = "data\\levels\\screen";
    game->PostEvent(MSG_NEW_GAME, (intptr_t)LEVEL_BASE, 0);
    game->Events();
    ASSERT_TRUE(game->GameRunning()) << "the level did not load (log.txt)";
    ASSERT_EQ(MODE_LEVEL_SCREEN, game->Mode());
    ASSERT_TRUE(game->LevelMenu()->PageOpen());
    ASSERT_EQ(12, game->GetWorld().m_level.m_width);
    game->SetMode(MODE_FREE_CAMERA);
    Camera& camera = game->GameCamera();
    camera.Clear();  // looking straight down, world +z up the screen
    camera.x = 600;
    camera.y = 1100;
    camera.z = 500;
    clockNow += 1000;
    ScreenImage veiled;
    ASSERT_TRUE(game->Shoot(&veiled));

    // ---- The page closes; the HUD comes back 500 ms later.
    game->PostEvent(MSG_START_PLAY);
    game->Events();
    ASSERT_EQ(MODE_PLAY, game->Mode());
    ASSERT_FALSE(game->LevelMenu()->PageOpen());
    game->SetMode(MODE_FREE_CAMERA);
    uint32_t closed = game->LevelMenu()->CloseTime();
    clockNow = closed + 499;
    ScreenImage fading;
    ASSERT_TRUE(game->Shoot(&fading));
    clockNow = closed + 500;
    ScreenImage play;
    ASSERT_TRUE(game->Shoot(&play));

    const float h = 100 * WALLS_SCALE;
    std::vector<Probe> probes = {
        {"earth top", {200, h, 500}, {0}},
        {"earth top", {150, h, 300}, {0}},
        {"rock top", {900, 2 * h, 500}, {1}},
        {"rock top", {950, 2 * h, 350}, {1}},
        {"floor", {450, 0, 500}, {0, 1}},
        {"floor", {450, 0, 300}, {0, 1}},
        {"wall, upper side", {600, h / 2, 800}, {2}},
        {"wall, lower side", {600, h / 2, 200}, {2}},
        {"wall, left side", {400, h / 2, 500}, {2}},
        {"wall and raised face, right side", {800, h, 500}, {2}},
    };
    for (const Probe& p : probes) {
        int x, y;
        ASSERT_TRUE(Project(*game, p.at, &x, &y)) << p.what << " off the screen";
        for (int dx : {-2, 0, 2}) {
            uint32_t c = play.At(x + dx, y);
            EXPECT_TRUE(Dominated(c, p.leading)) << p.what << " at " << x + dx << ", " << y << ": " << std::hex << c;
            // The veil: 80 of 255 of a near-black over the same picture.
            uint32_t v = veiled.At(x + dx, y);
            for (int l : p.leading)
                EXPECT_NEAR(Channel(c, l) * 175 / 255, Channel(v, l), 6)
                    << p.what << " veiled at " << x + dx << ", " << y << ": " << std::hex << v << " over " << c;
        }
    }
    // The bubble column rises through the pit (world x 700, under the
    // floor): it whitens the floor there.
    int bx, by, fx, fy;
    ASSERT_TRUE(Project(*game, Vector3{700, -700, 500}, &bx, &by));
    ASSERT_TRUE(Project(*game, Vector3{450, 0, 500}, &fx, &fy));
    EXPECT_GE(Channel(play.At(bx, by), 2), Channel(play.At(fx, fy), 2) + 0x20)
        << "bubbles " << std::hex << play.At(bx, by) << " floor " << play.At(fx, fy);
    // The menu picture slid into place at full strength while the page was
    // open (256 x 64 at the top centre), and is gone without it.
    EXPECT_TRUE(ColourNear(0xFF00FFu, veiled.At(WIDTH / 2, 20), 4)) << std::hex << veiled.At(WIDTH / 2, 20);
    EXPECT_FALSE(ColourNear(0xFF00FFu, play.At(WIDTH / 2, 20), 40)) << std::hex << play.At(WIDTH / 2, 20);
    // The HUD: lives, score and level texts at 500 ms, none a millisecond
    // before, none behind the veil.
    struct
    {
        const char* what;
        float x, y;
    } texts[] = {{"lives", 100, 712}, {"score", 939, 712}, {"level", 939, 30}};
    for (auto& t : texts) {
        EXPECT_GE(TextPixels(play, t.x, t.y), 10) << t.what;
        EXPECT_EQ(0, TextPixels(fading, t.x, t.y)) << t.what;
        EXPECT_EQ(0, TextPixels(veiled, t.x, t.y)) << t.what;
    }

    // ---- Release: the fixtures of the test, then the Game.
    EXPECT_EQ(0, game->Device()->ReleaseTexture(&dark));
    EXPECT_EQ(0, game->Device()->ReleaseTexture(&otherGround));
    held.started = false;
    game->Shutdown();
    // Every texture the Game loaded (the fixtures, named under "data\") is
    // gone: what is left belongs to the 2-D services (their font textures
    // are made by name-less CreateTexture calls).
    const RenderResources& before = game->before;
    const RenderResources& after = game->after;
    for (const std::string& name : after.names)
        EXPECT_TRUE(name.empty() || before.names.count(name)) << name << " still referenced";
    // The vertex buffers in use are the frame's dynamic ones made before the
    // Game started; one index buffer more at most: the quad batch's, made at
    // its first use.
    EXPECT_EQ(before.vertexBuffers, after.vertexBuffers);
    int newIndexBuffers = 0;
    for (int i : after.indexBuffers)
        newIndexBuffers += before.indexBuffers.count(i) == 0;
    EXPECT_LE(newIndexBuffers, 1);
    EXPECT_EQ(after.indexBuffers.size(), before.indexBuffers.size() + newIndexBuffers);
    // Nothing else holds the Direct3D device: the render device's own
    // reference and one per texture and buffer above.
    EXPECT_EQ(1 + after.vertexBuffers.size() + after.indexBuffers.size() + (size_t)after.textureObjects,
              (size_t)after.references);
    printf("at shutdown: %u references, %zu vertex buffers, %zu index buffers, %d textures\n", after.references,
           after.vertexBuffers.size(), after.indexBuffers.size(), after.textureObjects);
    temp.Leave();
}

}  // namespace
