// The render device on Wine's real Direct3D 8 under the test display: the
// device comes up from the console variables, draws, and the pixels are
// checked in the TGA files SaveScreenshot writes. All cases share one
// process (device creation and teardown cost seconds).
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "d3d8device.h"
#include "enginecore.h"
#include "image_fixtures.h"
#include "logcapture.h"
#include "renderdevice.h"
#include "screenshot_image.h"
#include "tempfolder.h"
#include "stringkvx.h"

namespace {

// Draws triangles and textured quads on a real Direct3D 8 device and compares screenshot pixels
// with the expected colours, allowing a small difference where drawing may round. The window,
// device, temporary folder and log are made once and shared through static members, so a test has
// to pop the modes it pushes, return to 640 x 480 and release its handles. The drawing helpers
// append vertices to the caller's buffer and save the screenshot between EndScene and Present.
// Tests then load that picture and look at chosen points, and at the end check that no resource
// still holds the device.
void ExpectColourNear(uint32_t expected, uint32_t actual, int tolerance, const char* what)
{
    EXPECT_TRUE(ColourNear(expected, actual, tolerance))
        << what << ": expected " << std::hex << expected << " got " << actual;
}

// The layout must match VF_XYZRHW_DIFFUSE_TEX1: 16 bytes of position with rhw, 4 of colour and 8
// of texture coordinates, 28 in all, in that order. Positions are already in target pixels, so no
// transform applies to them.
struct ScreenVertex
{
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

class DisplayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        log = new LogCapture();
        temp = new TempFolder();
        // Returning here leaves created false, and SetUp then fails each test with a message.
        if (!temp->Create("render_display") || !temp->Enter())
            return;

        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "RenderDisplayTest";
        RegisterClassA(&wc);
        window = CreateWindowA("RenderDisplayTest", "render test", WS_OVERLAPPEDWINDOW, 0, 0, 660, 500, nullptr,
                               nullptr, wc.hInstance, nullptr);
        ShowWindow(window, SW_SHOW);
        engineCore.m_mainWnd = (HWND__*)window;
        device = CreateRenderDevice();
        // CreateDevice runs only if Init succeeded; created records that both did.
        created = device->Init(LogCapture::Record, &engineCore) && device->CreateDevice();
    }
    static void TearDownTestSuite()
    {
        // The device is still null if the suite setup stopped early.
        if (device)
            device->Release();
        device = nullptr;
        DestroyWindow(window);
        delete temp;
        delete log;
        temp = nullptr;
        log = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(created) << "no Direct3D 8 device"; }

    // A flat-coloured triangle covering the middle of a width x height target.
    static void FillTriangle(ScreenVertex* v, int width, int height, uint32_t colour)
    {
        // The corners scale with the target: at 640 x 480 they are (64, 432), (320, 48) and (576,
        // 432). The points tested near the middle lie inside, and those at the edges show the
        // clear colour.
        float w = (float)width, h = (float)height;
        ScreenVertex tri[3] = {{w * 0.1f, h * 0.9f, 0.5f, 1, colour, 0, 0},
                               {w * 0.5f, h * 0.1f, 0.5f, 1, colour, 0, 0},
                               {w * 0.9f, h * 0.9f, 0.5f, 1, colour, 0, 0}};
        // Copies the finished vertices in one go, so the locked buffer is written and never read
        // back.
        memcpy(v, tri, sizeof(tri));
    }

    // Clears, draws one triangle from the buffer (appending lock) and saves
    // the screenshot.
    static bool DrawFrame(VertexBufferHandle* vb, int width, int height, uint32_t clear, uint32_t colour)
    {
        if (!device->CheckDevice() || !device->BeginScene())
            return false;
        device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, clear);
        int first = -1;
        // first receives the vertex at which this append starts. The draw below must begin there,
        // since the buffer still holds vertices of earlier frames in front of it.
        ScreenVertex* v = (ScreenVertex*)device->LockVertexBufferAppend(vb, 3, &first);
        if (!v)
            return false;
        FillTriangle(v, width, height, colour);
        device->UnlockVertexBuffer(vb);
        // This helper wants the vertex colour on the screen and DrawTextured wants the texture's,
        // so each sets both stage values itself instead of relying on what the last draw left.
        device->SetTextureStageOp(0, 1, 2);
        device->SetTextureStageOp(0, 0, 2);
        device->SetVertexBuffer(vb);
        bool drawn = device->DrawPrimitive(PRIM_TRIANGLELIST, first, 1);
        device->EndScene();
        // The picture is taken before Present, which may leave the contents of the back buffer
        // undefined.
        bool saved = device->SaveScreenshot() >= 0;
        device->Present();
        // A failed draw or screenshot is reported only here, after EndScene and Present have
        // closed the frame.
        return drawn && saved;
    }

    // Clears and draws texture over the whole width x height target
    // (point sampling, texture colour only) from the buffer.
    static bool DrawTextured(VertexBufferHandle* vb, TextureHandle* texture, int width, int height, uint32_t clear)
    {
        // The caller must have begun the scene, because this helper also draws into a
        // render-target texture, where a scene of its own would be in the way.
        if (device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, clear) < 0)
            return false;
        int first = -1;
        ScreenVertex* v = (ScreenVertex*)device->LockVertexBufferAppend(vb, 4, &first);
        if (!v)
            return false;
        float w = (float)width, h = (float)height;
        // Strip order: top left, top right, bottom left, bottom right. The first three corners
        // make one triangle and the last three the other.
        ScreenVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                                {w, 0, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
                                {0, h, 0.5f, 1, 0xFFFFFFFFu, 0, 1},
                                {w, h, 0.5f, 1, 0xFFFFFFFFu, 1, 1}};
        memcpy(v, quad, sizeof(quad));
        device->UnlockVertexBuffer(vb);
        device->SetTextureStageOp(0, 1, 1);
        device->SetTextureStageOp(0, 0, 1);
        device->SetTextureParam(texture, 0, 0);
        device->SetTexture(0, texture, 0.0f);
        device->SetVertexBuffer(vb);
        bool drawn = device->DrawPrimitive(PRIM_TRIANGLESTRIP, first, 2);
        // Unbinds the texture, so that it can be released or become a render target again while no
        // stage reads from it.
        device->SetTexture(0, nullptr, 0.0f);
        return drawn;
    }

    // One frame of DrawTextured, saved as the screenshot.
    static bool ShowTexture(VertexBufferHandle* vb, TextureHandle* texture, int width, int height)
    {
        if (!device->CheckDevice() || !device->BeginScene())
            return false;
        // The grey clear colour differs from all four quadrant colours, so any part the quad fails
        // to cover shows up in the checks.
        bool drawn = DrawTextured(vb, texture, width, height, 0xFF808080u);
        device->EndScene();
        bool saved = device->SaveScreenshot() >= 0;
        device->Present();
        return drawn && saved;
    }

    static HWND window;
    static RenderDevice* device;
    static bool created;
    static TempFolder* temp;
    static LogCapture* log;
};

HWND DisplayTest::window = nullptr;
RenderDevice* DisplayTest::device = nullptr;
bool DisplayTest::created = false;
TempFolder* DisplayTest::temp = nullptr;
LogCapture* DisplayTest::log = nullptr;

TEST_F(DisplayTest, DeviceComesUpFromTheConsoleVariablesAndReports)
{
    EXPECT_TRUE(log->Count("Driver: "));
    EXPECT_TRUE(log->Count("Creating or resetting the device"));
    EXPECT_TRUE(log->Count("Back buffer format: X8R8G8B8"));
    EXPECT_TRUE(log->Count("Depth/stencil buffer format: D"));
    EXPECT_TRUE(log->Count("Rgba textures format: "));
    Viewport vp;
    device->GetViewport(&vp);
    EXPECT_EQ(640u, vp.width);
    EXPECT_EQ(480u, vp.height);
    for (const std::string& l : log->lines)
        printf("log: %s\n", l.c_str());
}

TEST_F(DisplayTest, ClearColourAndTriangleAreInTheScreenshot)
{
    VertexBufferHandle vb = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&vb, VF_XYZRHW_DIFFUSE_TEX1, 300, VB_DYNAMIC));
    // Mode 0 is pushed so that the winding of the triangle does not decide whether it appears; the
    // matching pop is near the end.
    device->PushSetCullMode(0);
    // The first frame compiles shaders; the second is the one checked.
    ASSERT_TRUE(DrawFrame(&vb, 640, 480, 0xFFFF0000u, 0xFF00FF00u));
    ScreenImage image;
    ASSERT_TRUE(TakeScreenImage(&image));
    ASSERT_TRUE(DrawFrame(&vb, 640, 480, 0xFFFF0000u, 0xFF00FF00u));
    ASSERT_TRUE(TakeScreenImage(&image));
    ASSERT_EQ(640, image.width);
    ASSERT_EQ(480, image.height);
    EXPECT_EQ(0xFF0000u, image.At(20, 20));  // clear colour, exact
    EXPECT_EQ(0xFF0000u, image.At(600, 100));
    ExpectColourNear(0x00FF00u, image.At(320, 300), 1, "triangle");
    ExpectColourNear(0x00FF00u, image.At(200, 400), 1, "triangle");

    // SetMode resets the device; the dynamic buffer is recreated and draws.
    ASSERT_TRUE(device->SetMode((HWND__*)window, 800, 600, false, 0));
    EXPECT_TRUE(log->Count("Device reset ok"));
    ASSERT_TRUE(DrawFrame(&vb, 800, 600, 0xFF0000FFu, 0xFFFFFF00u));
    ASSERT_TRUE(TakeScreenImage(&image));
    ASSERT_EQ(800, image.width);
    ASSERT_EQ(600, image.height);
    EXPECT_EQ(0x0000FFu, image.At(20, 20));
    // The centre of the width and 375 of 600 rows again lie inside the triangle, which was filled
    // for the new size.
    ExpectColourNear(0xFFFF00u, image.At(400, 375), 1, "triangle after reset");
    float x = 1024, y = 768;
    device->VirtualToScreen(&x, &y);
    EXPECT_FLOAT_EQ(800, x);
    EXPECT_FLOAT_EQ(600, y);

    // Additive blending (one, one) saturates.
    device->PushSetBlendMode(15);
    device->PushSetDepthMode(0);
    ASSERT_TRUE(DrawFrame(&vb, 800, 600, 0xFF804000u, 0xFFA04010u));
    ASSERT_TRUE(TakeScreenImage(&image));
    EXPECT_EQ(0x804000u, image.At(20, 20));
    // Each channel adds up on its own: 80 + A0 is over the limit and stays at FF, 40 + 40 gives
    // 80, and 00 + 10 gives 10.
    ExpectColourNear(0xFF8010u, image.At(400, 375), 4, "additive blend");
    device->PopDepthMode();
    device->PopBlendMode();
    device->PopCullMode();

    // The device is shared, so the size the other tests expect is put back.
    ASSERT_TRUE(device->SetMode((HWND__*)window, 640, 480, false, 0));
    EXPECT_EQ(0, device->ReleaseVertexBuffer(&vb));
    EXPECT_EQ(-1, vb);
    // Nothing but the render device holds the Direct3D device any more
    // (Wine's resources hold a reference on their device).
    IDirect3DDevice8* d3dDevice = static_cast<D3D8Device*>(device)->Direct3DDevice();
    ASSERT_NE(nullptr, d3dDevice);
    // Release returns the count that is left. Adding a reference first lets the test read it
    // without giving up the device's own: 1 + 1 - 1 = 1.
    d3dDevice->AddRef();
    EXPECT_EQ(1u, d3dDevice->Release());
}

// Each fixture, drawn over the whole screen, shows its four quadrants.
TEST_F(DisplayTest, LoadedTexturesOfEveryFileKindDrawTheirPixels)
{
    auto q = [](int x, int y) { return Quadrants(x, y, 16, 16); };
    Bytes dxt1, dxt5;
    struct Fixture
    {
        const char* name;
        Bytes bytes;
        int flags;
    };
    std::vector<Fixture> fixtures = {
        {"q24.tga", MakeTga(16, 16, 24, false, q), 0}, {"q32.tga", MakeTga(16, 16, 32, false, q), 8},
        {"qrle.tga", MakeTga(16, 16, 32, true, q), 4}, {"q24.bmp", MakeBmp(16, 16, 24, q), 0},
        {"q8.bmp", MakeBmp(16, 16, 8, q), 0},          {"q.png", MakePng(16, 16, q), 2},
        {"q.dds", MakeDdsArgb(16, 16, 5, q), 2},
    };
    // DXT fixtures: blocks of flat colour (colour 0 only, indices 0).
    for (const char* fourCc : {"DXT1", "DXT5"}) {
        Bytes f = MakeDdsHeader(16, 16, 1, fourCc, 0, 0, 0, 0, 0, 0);
        // 16 x 16 pixels make 4 x 4 blocks of 4 pixels a side. A quadrant is 8 pixels wide, so a
        // block never spans two colours and its top-left pixel can stand for all of it.
        for (int by = 0; by < 4; ++by)
            for (int bx = 0; bx < 4; ++bx) {
                uint32_t c = q(bx * 4, by * 4);
                // Packs the top 5, 6 and 5 bits of red, green and blue into 16 bits: red 0xFF0000
                // becomes 0xF800 and green 0x00FF00 becomes 0x07E0.
                uint16_t c565 = (uint16_t)(((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31));
                // A DXT5 block starts with 8 bytes of alpha. Both end values are 0xFF and the
                // indices 0, so the block is opaque.
                if (fourCc[3] == '5')
                    f.insert(f.end(), {0xFF, 0xFF, 0, 0, 0, 0, 0, 0});
                // Colour 0 goes low byte first, followed by a zero colour 1 and four index bytes
                // of 0, which pick colour 0 for all 16 pixels.
                f.insert(f.end(), {(uint8_t)c565, (uint8_t)(c565 >> 8), 0, 0, 0, 0, 0, 0});
            }
        fixtures.push_back({fourCc[3] == '1' ? "q1.dds" : "q5.dds", f, 0});
    }
    VertexBufferHandle vb = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&vb, VF_XYZRHW_DIFFUSE_TEX1, 300, VB_DYNAMIC));
    device->PushSetCullMode(0);
    device->PushSetDepthMode(0);
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(WriteFileBytes(f.name, f.bytes));
        TextureHandle t = -1;
        // On failure the last log line is shown, as it may tell why the file was refused.
        ASSERT_TRUE(device->LoadTexture(&t, String(f.name), f.flags)) << (log->lines.empty() ? "" : log->lines.back());
        ScreenImage image;
        ASSERT_TRUE(ShowTexture(&vb, &t, 640, 480));
        ASSERT_TRUE(TakeScreenImage(&image));
        // Samples the middle of each quadrant: 640 / 4 = 160 and 480 / 4 = 120, far from the
        // borders between colours.
        ExpectColourNear(0xFF0000u, image.At(160, 120), 2, "top left");
        ExpectColourNear(0x00FF00u, image.At(480, 120), 2, "top right");
        ExpectColourNear(0x0000FFu, image.At(160, 360), 2, "bottom left");
        ExpectColourNear(0xFFFFFFu, image.At(480, 360), 2, "bottom right");
        // A result of 0 means no reference is left, so each fixture frees its texture before the
        // next one loads.
        EXPECT_EQ(0, device->ReleaseTexture(&t));
        DeleteFileA(f.name);
    }
    device->PopDepthMode();
    device->PopCullMode();
    EXPECT_EQ(0, device->ReleaseVertexBuffer(&vb));
}

// A render-target texture renders, is read back, draws on the screen, and
// works again after SetMode; at the end nothing holds the device.
TEST_F(DisplayTest, RenderTargetTextureRendersAndSurvivesSetMode)
{
    VertexBufferHandle vb = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&vb, VF_XYZRHW_DIFFUSE_TEX1, 300, VB_DYNAMIC));
    TextureHandle rt = -1, source = -1;
    ASSERT_TRUE(device->CreateTexture(&rt, 64, 64, 0));
    ASSERT_TRUE(WriteFileBytes("rt.tga", MakeTga(8, 8, 24, false, [](int x, int y) { return Quadrants(x, y, 8, 8); })));
    ASSERT_TRUE(device->LoadTexture(&source, String("rt.tga"), 0));
    device->PushSetCullMode(0);
    // The second pass repeats everything after SetMode, so both the render target and the loaded
    // source texture must work again through the handles made before the reset.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        int width = pass == 0 ? 640 : 800, height = pass == 0 ? 480 : 600;
        ASSERT_TRUE(device->CheckDevice());
        ASSERT_TRUE(device->BeginScene());
        ASSERT_TRUE(device->RenderToTexStart(&rt, true));
        // The size is that of the texture, 64 x 64, since it is the current target rather than the
        // screen.
        ASSERT_TRUE(DrawTextured(&vb, &source, 64, 64, 0xFF000000u));
        // Ends rendering to the texture before it is read back and then used as a source.
        device->RenderToTexEnd();
        device->EndScene();
        std::vector<uint32_t> pixels(64 * 64);
        ASSERT_TRUE(device->ReadTexture(pixels.data(), &rt));
        // Pixels are stored row by row, so row 16, column 48 is entry 16 * 64 + 48 = 1072, the
        // middle of the top right quadrant. The mask drops the alpha byte.
        ExpectColourNear(0x00FF00u, pixels[16 * 64 + 48] & 0xFFFFFF, 2, "read back top right");
        ExpectColourNear(0x0000FFu, pixels[48 * 64 + 16] & 0xFFFFFF, 2, "read back bottom left");
        ScreenImage image;
        ASSERT_TRUE(ShowTexture(&vb, &rt, width, height));
        ASSERT_TRUE(TakeScreenImage(&image));
        ASSERT_EQ(width, image.width);
        ExpectColourNear(0xFF0000u, image.At(width / 4, height / 4), 2, "screen top left");
        ExpectColourNear(0xFFFFFFu, image.At(3 * width / 4, 3 * height / 4), 2, "screen bottom right");
        // Switches the mode only between the two passes, not after the second.
        if (pass == 0) {
            ASSERT_TRUE(device->SetMode((HWND__*)window, 800, 600, false, 0));
        }
    }
    device->PopCullMode();
    ASSERT_TRUE(device->SetMode((HWND__*)window, 640, 480, false, 0));
    EXPECT_EQ(0, device->ReleaseTexture(&rt));
    EXPECT_EQ(0, device->ReleaseTexture(&source));
    EXPECT_EQ(0, device->ReleaseVertexBuffer(&vb));
    DeleteFileA("rt.tga");
    // The cached depth surfaces go with a reset; then only the render device
    // holds the Direct3D device.
    ASSERT_TRUE(device->SetMode((HWND__*)window, 640, 480, false, 0));
    IDirect3DDevice8* d3dDevice = static_cast<D3D8Device*>(device)->Direct3DDevice();
    d3dDevice->AddRef();
    EXPECT_EQ(1u, d3dDevice->Release());
}

}  // namespace
