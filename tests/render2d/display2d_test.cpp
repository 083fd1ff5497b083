// The 2-D drawing on Wine's real Direct3D 8 under the test display: quads,
// text, flares and the console are drawn and the pixels are checked in the
// device's screenshots (flat-area centres). All cases share one process.
#include <gtest/gtest.h>
#include <windows.h>

#include <math.h>

#include <functional>
#include <memory>
#include <string>

#include "console.h"
#include "consoleview.h"
#include "enginecore.h"
#include "event.h"
#include "frametimer.h"
#include "image_fixtures.h"
#include "lensflare.h"
#include "quadbatch.h"
#include "renderdevice.h"
#include "screenshot_image.h"
#include "text.h"

namespace {

// Vertex colours carry alpha in the top byte, while ScreenImage::At gives plain 0xRRGGBB;
// comparisons therefore mask or leave out the alpha.
const uint32_t RED = 0xFFFF0000u, GREEN = 0xFF00FF00u, BLUE = 0xFF0000FFu, YELLOW = 0xFFFFFF00u;

std::vector<std::string> displayLog;
void RecordLine(const String& line) { displayLog.push_back(line.text()); }

// The window, device, batch and text service are static: they are built once for the suite and
// shared by its tests. A test must therefore restore the device states it changes, as DrawFrame
// does with its push and pop pairs.
class Display2dTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        char temp[MAX_PATH];
        // The old directory is saved before moving to a private folder, because the tests use
        // relative paths such as data\fx and teardown has to go back. The process id in the
        // folder's name keeps simultaneous runs apart.
        GetCurrentDirectoryA(MAX_PATH, previous);
        GetTempPathA(MAX_PATH, temp);
        snprintf(folder, sizeof(folder), "%srender2d_display_%lu", temp, GetCurrentProcessId());
        CreateDirectoryA(folder, nullptr);
        SetCurrentDirectoryA(folder);
        CreateDirectoryA("data", nullptr);
        CreateDirectoryA("data\\fonts", nullptr);
        DeleteFileA("screen00.tga");

        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Render2dDisplayTest";
        RegisterClassA(&wc);
        window = CreateWindowA("Render2dDisplayTest", "2-D test", WS_OVERLAPPEDWINDOW, 0, 0, 660, 500, nullptr, nullptr,
                               wc.hInstance, nullptr);
        ShowWindow(window, SW_SHOW);
        engineCore.m_mainWnd = (HWND__*)window;
        // The engine's global timer pointer is swapped for the suite's own timer, whose frame
        // count DrawFrame advances. The old pointer is kept so that teardown can put it back.
        previousTimer = coreServices->m_timer;
        coreServices->m_timer = &timer;
        device = CreateRenderDevice();
        // The chain stops at the first step that fails, so the vertex buffers are only created on
        // a working device. The outcome is kept rather than asserted here, and SetUp turns it into
        // a failure of each test.
        created = device->Init(RecordLine, &engineCore) && device->CreateDevice() && buffers.Create(device);
        batch = new QuadBatch;
        batch->Init(device, &buffers);
        text = new TextService;
        text->Init(device, batch);
    }
    static void TearDownTestSuite()
    {
        // Teardown runs against the order of creation: the text service was given the batch, and
        // the batch was given the buffers and the device, so each user goes before what it uses.
        delete text;
        text = nullptr;
        delete batch;
        batch = nullptr;
        if (device) {
            buffers.Release(device);
            device->Release();
        }
        device = nullptr;
        coreServices->m_timer = previousTimer;
        DestroyWindow(window);
        // Windows does not remove a directory that is a process's current one, so the test leaves
        // the folder before deleting it.
        SetCurrentDirectoryA(previous);
        // RemoveDirectoryA only takes empty directories, hence files first, then the subfolders,
        // then data, then the folder itself. data\fx exists only if the flare test ran; otherwise
        // the search finds nothing and the removal simply fails.
        for (const char* sub : {"\\data\\fonts\\", "\\data\\fx\\"}) {
            WIN32_FIND_DATAA found;
            std::string files = std::string(folder) + sub;
            HANDLE h = FindFirstFileA((files + "*").c_str(), &found);
            if (h != INVALID_HANDLE_VALUE) {
                // The wildcard also returns "." and "..", on which DeleteFileA fails without
                // effect, so they need no test of their own.
                do
                    DeleteFileA((files + found.cFileName).c_str());
                while (FindNextFileA(h, &found));
                FindClose(h);
            }
            RemoveDirectoryA(files.c_str());
        }
        RemoveDirectoryA((std::string(folder) + "\\data").c_str());
        RemoveDirectoryA(folder);
    }

    void SetUp() override { ASSERT_TRUE(created) << "no Direct3D 8 device"; }

    // Draws the frame twice (the first use of a state compiles shaders) and
    // reads the second one's screenshot. Untextured quads take the vertex
    // colour; each frame advances the frame counter.
    static bool DrawFrame(uint32_t clear, const std::function<void()>& draw, ScreenImage* image)
    {
        for (int pass = 0; pass < 2; ++pass) {
            ++timer.m_frameCount;
            // The device is checked before a scene is begun; if either call fails there is no
            // scene to end and the function can return at once.
            if (!device->CheckDevice() || !device->BeginScene())
                return false;
            device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, clear);
            device->PushSetCullMode(0);
            device->PushSetDepthMode(0);
            draw();
            device->PopDepthMode();
            device->PopCullMode();
            device->EndScene();
            // The screenshot is taken after the scene ends and before Present, since the back
            // buffer's contents need not survive presenting. Its result is only tested after
            // Present, so a failed save still completes the frame.
            bool saved = device->SaveScreenshot() >= 0;
            device->Present();
            if (!saved || !TakeScreenImage(image))
                return false;
        }
        return true;
    }
    static void Untextured()
    {
        // Handle -1 stands for no texture. Both stages are cleared so that a texture left by an
        // earlier test cannot tint the quads.
        TextureHandle none = -1;
        device->SetTexture(0, &none, -1.0f);
        device->SetTexture(1, &none, -1.0f);
        device->SetTextureStageOp(0, 1, 2);
        device->SetTextureStageOp(0, 0, 2);
    }

    static HWND window;
    static RenderDevice* device;
    static bool created;
    static QuadVertexBuffers buffers;
    static QuadBatch* batch;
    static TextService* text;
    static FrameTimer timer;
    static FrameTimer* previousTimer;
    static char previous[MAX_PATH];
    static char folder[MAX_PATH];
};

HWND Display2dTest::window = nullptr;
RenderDevice* Display2dTest::device = nullptr;
bool Display2dTest::created = false;
QuadVertexBuffers Display2dTest::buffers;
QuadBatch* Display2dTest::batch = nullptr;
TextService* Display2dTest::text = nullptr;
FrameTimer Display2dTest::timer;
FrameTimer* Display2dTest::previousTimer = nullptr;
char Display2dTest::previous[MAX_PATH];
char Display2dTest::folder[MAX_PATH];

TEST_F(Display2dTest, RectFillsExactlyItsRectangle)
{
    ScreenImage image;
    ASSERT_TRUE(DrawFrame(
        RED,
        [] {
            Untextured();
            batch->AddRect(100, 100, 300, 200, GREEN);
        },
        &image));
    ASSERT_EQ(640, image.width);
    // The inner probes stay a pixel or two inside the rectangle and the outer ones two pixels
    // beyond it. The pixels on the border itself are not judged, so the edge may fall up to about
    // a pixel either way.
    EXPECT_TRUE(ColourNear(0x00FF00u, image.At(200, 150), 1));
    EXPECT_TRUE(ColourNear(0x00FF00u, image.At(101, 101), 1));
    EXPECT_TRUE(ColourNear(0x00FF00u, image.At(298, 198), 1));
    for (int x : {98, 302})
        EXPECT_EQ(0xFF0000u, image.At(x, 150)) << x;
    for (int y : {98, 202})
        EXPECT_EQ(0xFF0000u, image.At(200, y)) << y;
}

TEST_F(Display2dTest, FifteenHundredQuadsOfAGridAreAllDrawn)
{
    // 50 x 30 cells of 12 x 16 pixels: several batches and buffer chunks.
    const uint32_t colours[3] = {GREEN, BLUE, YELLOW};
    ScreenImage image;
    ASSERT_TRUE(DrawFrame(
        RED,
        [&] {
            Untextured();
            batch->Begin(6);
            for (int i = 0; i < 1500; ++i) {
                // Quad 149, for example, is column 49 of row 2, at x 588 and y 32. The grid covers
                // 600 by 480 pixels.
                float x = (float)(i % 50) * 12, y = (float)(i / 50) * 16;
                // The four vertices are filled in before the next ReserveQuad, because that call
                // may draw the pending quads. With 1500 quads it must do so at least once, as a
                // batch holds 999 before the next one forces a flush.
                ScreenVertex* v = batch->ReserveQuad();
                // A row has 50 cells and 50 % 3 is 2, so a cell differs in colour from its
                // neighbours on all four sides. A quad that is missing or shifted by a cell shows
                // up as a wrong colour.
                uint32_t c = colours[i % 3];
                v[0] = ScreenVertex{x, y, 0, 1, c, 0, 0};
                v[1] = ScreenVertex{x + 12, y, 0, 1, c, 0, 0};
                v[2] = ScreenVertex{x + 12, y + 16, 0, 1, c, 0, 0};
                v[3] = ScreenVertex{x, y + 16, 0, 1, c, 0, 0};
            }
            batch->Flush();
        },
        &image));
    // Wrong cells are counted and checked once, so a broken batch gives one failure instead of up
    // to 1500.
    int wrong = 0;
    for (int i = 0; i < 1500; ++i) {
        uint32_t got = image.At((i % 50) * 12 + 6, (i / 50) * 16 + 8);
        if (!ColourNear(colours[i % 3] & 0xFFFFFFu, got, 1))
            ++wrong;
    }
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(0xFF0000u, image.At(620, 240));  // right of the grid
}

TEST_F(Display2dTest, ConsoleDrawsItsBackgroundAndInputLine)
{
    std::unique_ptr<Console> console(new Console);
    console->Init(640, 480);
    ConsoleView view;
    // A constant clock keeps the blink in the same phase for both passes of DrawFrame, so the
    // screenshot does not depend on timing.
    view.Init(device, batch, text, [] { return (uint32_t)0x100; });
    console->SetDrawer(&view);
    Event e = {};
    e.type = EVENT_FOCUS_GAINED;
    console->OnEvent(&e);
    for (char c : std::string("MMMMMMMM"))
        console->OnKey(c);
    ScreenImage image;
    ASSERT_TRUE(DrawFrame(
        0xFF000000u,
        [&] {
            Untextured();
            console->Draw();
        },
        &image));
    // Both probes lie in the upper 240 lines but away from the typed text, so they see the plain
    // background.
    EXPECT_TRUE(ColourNear(0x8080FFu, image.At(320, 40), 1));
    EXPECT_TRUE(ColourNear(0x8080FFu, image.At(600, 150), 1));
    EXPECT_EQ(0x000000u, image.At(320, 400));  // below the console
    // Cyan glyph pixels in the input row (y 212..226) over the typed cells.
    int cyan = 0, stray = 0;
    // The scan covers a larger area than the box accepted below, so that glyphs drawn a little out
    // of place are found and counted as stray.
    for (int y = 205; y < 235; ++y)
        for (int x = 0; x < 200; ++x) {
            uint32_t p = image.At(x, y);
            // Low red with high green and blue. The background's red of 0x80 fails the first test,
            // and faint blended glyph edges count neither as cyan nor as stray.
            bool isCyan = (p >> 16) < 0x40 && ((p >> 8) & 0xFF) > 0xA0 && (p & 0xFF) > 0xA0;
            if (!isCyan)
                continue;
            // Outside the box only the first four strays are reported one by one; the rest just
            // raise the count that is checked at the end.
            if (y >= 210 && y < 228 && x >= 5 && x < 104)  // wide glyphs spill out of their cells
                ++cyan;
            else if (++stray < 5)
                ADD_FAILURE() << "stray cyan at " << x << ", " << y;
        }
    EXPECT_GT(cyan, 40);
    EXPECT_EQ(0, stray);
}

// A 24-bit bitmap file of one colour (0xRRGGBB).
bool WriteSolidBmp(const char* name, int side, uint32_t colour)
{
    // The callback ignores the pixel's position, which makes every pixel the same colour.
    return WriteFileBytes(name, MakeBmp(side, side, 24, [colour](int, int) { return colour; }));
}

TEST_F(Display2dTest, TextPixelsLieInsideTheMeasuredBoxAndCaretFourIsRed)
{
    FontHandle font = -1;
    ASSERT_GE(text->LoadFont(&font, "Tahoma", 20, 1, 0), 0);
    ASSERT_GE(text->GetFont(font)->texture, 0) << "the font has a texture";
    float size[2];
    // The text is measured without "^4", since the colour code takes no room on screen. size[0] is
    // the width and size[1] the height in pixels.
    text->MeasureText("HHHHHH", size, -1, nullptr, nullptr, nullptr);
    ASSERT_GT(size[0], 30.0f);
    ScreenImage image;
    ASSERT_TRUE(DrawFrame(
        0xFF0000FFu,
        [] {
            // DrawFrame restores only the cull and depth modes it pushed, so the blend mode is
            // pushed and popped inside the callback.
            device->PushSetBlendMode(2);
            device->SetTextureStageOp(0, 1, 3);
            device->SetTextureStageOp(0, 0, 3);
            // The base colour is white, so red pixels can only come from the "^4" code. The blue
            // clear colour differs from both text and shadow, which lets the scan treat every
            // other colour as drawn.
            text->PrintTextPixels(100, 100, 0xFFFFFFFFu, "^4HHHHHH", 0, 1.0f, nullptr, 0xFF000000u);
            device->PopBlendMode();
        },
        &image));
    // The shadow reaches a tenth of a glyph further right and down.
    int right = 100 + (int)(size[0] * 1.1f) + 2, bottom = 100 + (int)(size[1] * 1.1f) + 2;
    int red = 0, outside = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.At(x, y);
            if (p == 0x0000FFu)
                continue;
            // Shadow and blended edge pixels are allowed inside the box without being counted;
            // outside it any changed pixel is an error.
            if (x < 98 || x > right || y < 98 || y > bottom)
                ++outside;
            else if ((p >> 16) > 0xC0 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40)
                ++red;
        }
    EXPECT_EQ(0, outside);
    EXPECT_GT(red, 60);
}

TEST_F(Display2dTest, FlareChainAppearsAtItsCentres)
{
    CreateDirectoryA("data\\fx", nullptr);
    for (int i = 0; i < 6; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "data\\fx\\flare%d.bmp", i);
        // Plain white textures leave each element's own colour unchanged and fill its whole
        // square, which the colour sums below depend on.
        ASSERT_TRUE(WriteSolidBmp(name, 16, 0xFFFFFF));
    }
    LensFlares flares;
    flares.Init(device, batch);
    flares.LoadLensFlares();
    for (TextureHandle h : flares.m_textures.handles)
        ASSERT_GE(h, 0);
    Viewport vp;
    device->GetViewport(&vp);
    Matrix4 identity = MatrixIdentity();
    // With identity matrices a point lands on the screen according to x / z and y / z alone, which
    // the light's position below inverts.
    device->LoadProjection(&identity);
    device->LoadIdentity();
    const int w = (int)vp.width, h = (int)vp.height;
    const float cx = (float)(w / 2), cy = (float)(h / 2), dx = 60, dy = 40, z = 10;
    // Turns a pixel offset from the centre into an eye-space position. For 640 by 480, dx 60 gives
    // 60 * 2 * 10 / 640 = 1.875; y is negated because screen y grows downwards.
    const Vector3 light = Vec3Set(dx * 2 * z / w, -dy * 2 * z / h, z);
    FlareState state;
    int result = -1;
    ScreenImage image;
    ASSERT_TRUE(DrawFrame(
        0xFF000000u, [&] { result = flares.DrawLensFlare(state, 2, light, 0.1f, 1.0f); }, &image));
    EXPECT_EQ(LensFlares::RESULT_CHAIN, result);

    // Additive squares: the expected colour of a point sums the squares over it.
    struct Element
    {
        // Position is a factor on the light's offset from the screen centre: 1 would be the light
        // itself, 0 the centre, and negative values lie on the opposite side.
        float position, size;
        int r, g, b;
    } chain[6] = {{1.2f, 1.0f, 150, 150, 150}, {-0.7f, 0.5f, 200, 200, 250}, {-0.8f, 0.7f, 250, 140, 50},
                  {-1.5f, 2.0f, 140, 200, 50}, {-0.5f, 0.5f, 250, 140, 50},  {-0.3f, 0.3f, 250, 140, 50}};
    // The distance from the centre, with each axis scaled by half the screen. For 640 by 480: 60 /
    // 320 = 0.1875 and 40 / 240 = 0.167 give r = 0.251 and an intensity of 0.749 cubed, about
    // 0.42.
    float r = sqrtf((dy / cy) * (dy / cy) + (dx / cx) * (dx / cx));
    float intensity = (1 - r) * (1 - r) * (1 - r);
    // Half the side of an element of size 1: 480 * 0.1 * 0.25 = 12 pixels.
    float s = h * 0.1f * 0.25f;
    int probed = 0;
    for (const Element& probe : chain) {
        float px = cx + dx * probe.position, py = cy + dy * probe.position;
        int sum[3] = {0, 0, 0};
        bool nearEdge = false;
        for (const Element& e : chain) {
            float ex = cx + dx * e.position, ey = cy + dy * e.position, half = s * e.size;
            float ox = fabsf(px - ex), oy = fabsf(py - ey);
            // Within 2 pixels of an edge line, rounding decides whether a square covers the pixel,
            // so such a probe is skipped rather than predicted.
            if (fabsf(ox - half) < 2 || fabsf(oy - half) < 2)
                nearEdge = true;
            if (ox < half && oy < half) {
                // Each element is cut to an integer before adding. At 640 by 480 the third square
                // also covers the second one's centre, so red there is 84 + 105 = 189.
                sum[0] += (int)(e.r * intensity);
                sum[1] += (int)(e.g * intensity);
                sum[2] += (int)(e.b * intensity);
            }
        }
        if (nearEdge)
            continue;
        // Additive blending saturates, so each channel is capped at 255 before packing.
        uint32_t expected = (uint32_t)(sum[0] > 255 ? 255 : sum[0]) << 16 |
                            (uint32_t)(sum[1] > 255 ? 255 : sum[1]) << 8 | (uint32_t)(sum[2] > 255 ? 255 : sum[2]);
        EXPECT_TRUE(ColourNear(expected, image.At((int)px, (int)py), 4))
            << "element at " << px << ", " << py << ": expected " << std::hex << expected << " got "
            << image.At((int)px, (int)py);
        ++probed;
    }
    // Guards against a layout in which the edge rule skips nearly every probe and the loop passes
    // without checking much.
    EXPECT_GE(probed, 3);
    EXPECT_EQ(0u, image.At(20, 20));
    flares.ReleaseLensFlares();
}

}  // namespace
