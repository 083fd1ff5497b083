// Device creation, format choice, the reset protocol, frame operations and
// screenshots on the fake Direct3D 8.
#include <windows.h>

#include <stdio.h>

#include "d3d8loader.h"
#include "render_fixture.h"
#include "tempfolder.h"

// Drives the render device against a fake Direct3D 8 and checks what it requests, logs and
// returns. A test sets console variables and the answers of the fake, creates the device, then
// reads the recorded calls, the present parameters and the captured log. The reset tests script
// cooperative levels and Reset results to take the device through loss, failed retries and
// recovery, with callbacks noting their order in shared statics that have to be cleared first.
// Screenshot tests work in a temporary folder. This helper tells depth formats from colour
// formats, so that format checks of the two kinds can be judged apart.
static bool IsDepthFormat(uint64_t f)
{
    return f == D3DFMT_D24S8 || f == D3DFMT_D15S1 || f == D3DFMT_D24X4S4 || f == D3DFMT_D24X8 || f == D3DFMT_D16 ||
           f == D3DFMT_D32;
}

TEST_F(FakeDeviceTest, WindowedCreationChecksFormatsAgainstTheDesktopOnTheConfiguredAdapter)
{
    engineCore.vidAdapter.Set("1");
    engineCore.vidBkFormat.Set("23");  // R5G6B5: ignored when windowed
    Create();
    FakeD3D8* d3d = LastFakeD3D8();
    int checks = 0;
    for (const FakeCall& c : d3d->calls) {
        EXPECT_EQ(1u, c.a) << c.name;  // one adapter throughout
        if (c.name == "CheckDeviceFormat" && !IsDepthFormat(c.c)) {
            ++checks;
            // For a colour format check, b is the display format it is tested against. In a window
            // that has to be the desktop's format, not the configured one.
            EXPECT_EQ((uint64_t)D3DFMT_X8R8G8B8, c.b);
        }
    }
    EXPECT_GT(checks, 0);
    EXPECT_TRUE(fake->present.Windowed);
    EXPECT_EQ(D3DFMT_X8R8G8B8, fake->present.BackBufferFormat);
    EXPECT_EQ(2u, fake->present.BackBufferCount);
    // Direct3D 8 accepts only the default interval for a windowed device; the full-screen test
    // expects an immediate one.
    EXPECT_EQ((UINT)D3DPRESENT_INTERVAL_DEFAULT, fake->present.FullScreen_PresentationInterval);
    // The default key 1 matches no class: no compressed format, then 32 bits.
    EXPECT_EQ((int)D3DFMT_A8R8G8B8, device->ChosenTextureFormat(TEX_RGBA));
    EXPECT_EQ((int)D3DFMT_A8R8G8B8, device->ChosenTextureFormat(TEX_RENDER_TARGET));
    for (const char* line : {"Driver: fake.dll", "Description: Fake adapter", "Driver version info:", "  Product: 1",
                             "  Version: 2", "  SubVersion: 3", "  Build: 4", "Creating or resetting the device",
                             "Back buffer format: X8R8G8B8", "Depth/stencil buffer format: D24S8", "Stenciling: on",
                             "Rgba textures format: A8R8G8B8", "Rt textures format: A8R8G8B8"})
        EXPECT_TRUE(captured.Has(line)) << line;
    EXPECT_TRUE(device->HasStencil());
    EXPECT_EQ(1, d3d->devicesCreated);
    EXPECT_EQ((uint64_t)80, d3d->calls.back().b);
    int bits = -1;
    EXPECT_STREQ("X8R8G8B8", device->GetBackBufferFormatName(&bits));
    EXPECT_EQ(32, bits);
    EXPECT_EQ(4, device->GetMaxLights());
    EXPECT_FLOAT_EQ(64.0f, device->GetMaxPointSize());
    // No call has failed yet, so there is no error name to return.
    EXPECT_EQ(nullptr, device->GetLastErrorName());
}

TEST_F(FakeDeviceTest, FullScreenUsesTheConfiguredFormats)
{
    engineCore.vidFullScreen.Set("1");
    // The format variables hold D3DFORMAT numbers: 22 is X8R8G8B8 and 80 is D16, as the present
    // parameters below confirm.
    engineCore.vidBkFormat.Set("22");
    engineCore.vidDsFormat.Set("80");
    engineCore.vidRefresh.Set("75");
    Create();
    for (const FakeCall& c : LastFakeD3D8()->calls) {
        if (c.name == "CheckDeviceFormat" && !IsDepthFormat(c.c)) {
            EXPECT_EQ((uint64_t)D3DFMT_X8R8G8B8, c.b);
        }
    }
    EXPECT_FALSE(fake->present.Windowed);
    EXPECT_EQ(D3DFMT_X8R8G8B8, fake->present.BackBufferFormat);
    EXPECT_EQ(D3DFMT_D16, fake->present.AutoDepthStencilFormat);
    EXPECT_EQ(75u, fake->present.FullScreen_RefreshRateInHz);
    EXPECT_EQ((UINT)D3DPRESENT_INTERVAL_IMMEDIATE, fake->present.FullScreen_PresentationInterval);
    // D16 has no stencil bits.
    EXPECT_FALSE(device->HasStencil());
    engineCore.vidBkFormat.Set("0");  // full screen without a format cannot start
    EXPECT_FALSE(device->CreateDevice());
    EXPECT_EQ(1, CountLog("ERROR: Device: cannot find texture format"));
}

TEST_F(FakeDeviceTest, TextureFormatChoiceFollowsTheCompressionKey)
{
    // Each case gives the key, the formats the fake offers and the expected choice for three
    // texture kinds. Keys 1 and 0 take DXT5 when it is offered, while 32 and 16 pass it over for
    // an uncompressed format. With 16, plain RGBA gets one alpha bit but the alpha kind gets four.
    // The kind without compression takes A8R8G8B8 whatever the key says, as long as it is offered.
    // The last case offers one format, and all three kinds must fall back to it.
    struct Case
    {
        const char* key;
        std::set<int> offered;
        int rgba, rgbaNoCompression, rgbAlpha;
    } cases[] = {
        {"1",
         {D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_DXT5},
         D3DFMT_DXT5,
         D3DFMT_A8R8G8B8,
         D3DFMT_DXT5},
        {"0", {D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8, D3DFMT_DXT1, D3DFMT_DXT5}, D3DFMT_DXT5, D3DFMT_A8R8G8B8, D3DFMT_DXT5},
        {"32",
         {D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_DXT5},
         D3DFMT_A8R8G8B8,
         D3DFMT_A8R8G8B8,
         D3DFMT_A8R8G8B8},
        {"16",
         {D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_DXT5},
         D3DFMT_A1R5G5B5,
         D3DFMT_A8R8G8B8,
         D3DFMT_A4R4G4B4},
        {"1", {D3DFMT_A4R4G4B4}, D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4},
    };
    // Init runs once; the loop then calls CreateDevice again for each case, and that call reads
    // the key and the offered formats afresh.
    ASSERT_TRUE(device->Init(LogCapture::Record, &engineCore));
    for (const Case& c : cases) {
        setup.textureFormats = c.offered;
        engineCore.vidCompressedTextures.Set(c.key);
        ASSERT_TRUE(device->CreateDevice()) << c.key;
        EXPECT_EQ(c.rgba, (int)device->ChosenTextureFormat(TEX_RGBA)) << c.key;
        EXPECT_EQ(c.rgbaNoCompression, (int)device->ChosenTextureFormat(TEX_RGBA_NO_COMPRESSION)) << c.key;
        EXPECT_EQ(c.rgbAlpha, (int)device->ChosenTextureFormat(TEX_RGB_ALPHA)) << c.key;
    }
    EXPECT_EQ(1, fakeLiveDevices);  // each new device released the one before
}

TEST_F(FakeDeviceTest, WindowedDepthFormatPrefersA16BitStencilFormat)
{
    // The cases give the order of preference: D15S1 comes before D24S8, either stencil format
    // before D16, and D16 before D24X8. D32 is taken when nothing else is offered.
    struct Case
    {
        std::set<int> offered;
        int expected;
    } cases[] = {
        {{D3DFMT_D24S8, D3DFMT_D15S1, D3DFMT_D16}, D3DFMT_D15S1},
        {{D3DFMT_D24S8, D3DFMT_D16}, D3DFMT_D24S8},
        {{D3DFMT_D24X8, D3DFMT_D16}, D3DFMT_D16},
        {{D3DFMT_D32}, D3DFMT_D32},
    };
    ASSERT_TRUE(device->Init(LogCapture::Record, &engineCore));
    for (const Case& c : cases) {
        setup.depthFormats = c.offered;
        ASSERT_TRUE(device->CreateDevice());
        // The last call recorded on the Direct3D object is the device creation, and its c holds
        // the depth format.
        EXPECT_EQ((uint64_t)c.expected, LastFakeD3D8()->calls.back().c);
    }
    // With no depth format on offer, creation fails rather than going on without a depth buffer.
    setup.depthFormats.clear();
    EXPECT_FALSE(device->CreateDevice());
}

TEST_F(FakeDeviceTest, CreationFailuresLogOneLine)
{
    ASSERT_TRUE(device->Init(LogCapture::Record, &engineCore));
    setup.failDisplayMode = true;
    EXPECT_FALSE(device->CreateDevice());
    // Comparing the whole list, not just one line, also shows that Init logged nothing and that
    // creation stopped at the first error.
    EXPECT_EQ(std::vector<std::string>{"ERROR: Device: cannot get adapter display mode"}, captured.lines);
    setup.failDisplayMode = false;
    setup.textureFormats.clear();
    captured.lines.clear();
    EXPECT_FALSE(device->CreateDevice());
    EXPECT_EQ(std::vector<std::string>{"ERROR: Device: cannot find texture format"}, captured.lines);
    setup.textureFormats = {D3DFMT_A8R8G8B8};
    setup.createResult = D3DERR_NOTAVAILABLE;
    EXPECT_FALSE(device->CreateDevice());
    EXPECT_EQ(1, CountLog("error creating device: D3DERR_NOTAVAILABLE"));
    // The name of the failed result is kept after the call, so a caller can still ask for it.
    EXPECT_STREQ("D3DERR_NOTAVAILABLE", device->GetLastErrorName());
}

TEST_F(FakeDeviceTest, InitWithoutCfgKeepsTheServiceTable)
{
    CoreServices* before = coreServices;
    EXPECT_TRUE(device->Init(LogCapture::Record, nullptr));
    // A null engine core must leave the global service pointer as it was; a real one replaces it
    // with its own table.
    EXPECT_EQ(before, coreServices);
    EXPECT_TRUE(device->Init(LogCapture::Record, &engineCore));
    EXPECT_EQ(&engineCore.m_services, coreServices);
}

TEST_F(FakeDeviceTest, InitFailsWhenTheDirect3DObjectIsMissing)
{
    FakeSetup none;
    InstallFakeD3D8(&none);
    D3D8Device* other = static_cast<D3D8Device*>(CreateRenderDevice());
    // Replaces the creation function with one that returns null, so Init meets a missing Direct3D
    // object.
    SetDirect3DCreate8([](UINT) -> IDirect3D8* { return nullptr; });
    EXPECT_FALSE(other->Init(LogCapture::Record, &engineCore));
    EXPECT_EQ(1, CountLog("Direct3DCreate8(220) failed"));
    // After a failed Init, CreateDevice must return false instead of using the missing object.
    EXPECT_FALSE(other->CreateDevice());
    // This device is separate from the one the fixture holds, so the test releases it itself.
    other->Release();
}

TEST_F(FakeDeviceTest, SecondCreateDeviceMovesBuffersToTheNewDevice)
{
    Create();
    VertexBufferHandle dynamicVb = -1, managedVb = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&dynamicVb, 0, 30, VB_DYNAMIC));
    ASSERT_TRUE(device->CreateVertexBuffer(&managedVb, 1, 30, 0));
    ASSERT_TRUE(device->CreateDevice());
    EXPECT_EQ(1, fakeLiveDevices);
    // Still two live buffers: the ones made on the first device were released, not left beside
    // their replacements.
    EXPECT_EQ(2, fakeLiveBuffers);
    FakeDevice* second = LastFakeD3D8()->lastDevice;
    // A Direct3D resource belongs to the device that made it, so the managed buffer has to be
    // recreated along with the dynamic one.
    EXPECT_EQ(2, second->Count("CreateVertexBuffer"));
    EXPECT_NE(nullptr, device->LockVertexBuffer(&dynamicVb, 0, 0, 0));
    EXPECT_NE(nullptr, device->LockVertexBuffer(&managedVb, 0, 0, 0));
    device->ReleaseVertexBuffer(&dynamicVb);
    device->ReleaseVertexBuffer(&managedVb);
}

// The callbacks take no arguments, so they report through these statics. Their values carry over
// from test to test; clear them before use.
static int lostCalls, restoreCalls;
static std::string callbackOrder;
static void OnLostA()
{
    ++lostCalls;
    callbackOrder += "a";
}
static void OnLostB() { callbackOrder += "b"; }
static void OnRestore()
{
    ++restoreCalls;
    callbackOrder += "r";
}

TEST_F(FakeDeviceTest, CheckDeviceFollowsTheCooperativeLevel)
{
    Create();
    lostCalls = restoreCalls = 0;
    callbackOrder.clear();
    device->AddLostCallback(OnLostA);
    device->AddLostCallback(OnLostB);
    // Registering OnLostA a second time must have no effect; the order string below holds a single
    // "a".
    device->AddLostCallback(OnLostA);
    device->AddRestoreCallback(OnRestore);
    EXPECT_TRUE(device->CheckDevice());

    // A lost device cannot be reset yet, so the check only reports failure: no Reset, and no
    // callbacks.
    setup.cooperativeLevel = D3DERR_DEVICELOST;
    EXPECT_FALSE(device->CheckDevice());
    EXPECT_EQ(0, fake->Count("Reset"));
    EXPECT_EQ(0, lostCalls);

    setup.cooperativeLevel = D3DERR_DEVICENOTRESET;
    setup.resetResults = {D3DERR_OUTOFVIDEOMEMORY};
    EXPECT_FALSE(device->CheckDevice());
    EXPECT_EQ(1, CountLog("d3d device reset failed: D3DERR_OUTOFVIDEOMEMORY"));
    // The lost callbacks run before Reset is tried, in the order they were added, and the restore
    // callback waits for a Reset that succeeds.
    EXPECT_EQ("ab", callbackOrder);

    EXPECT_TRUE(device->CheckDevice());
    EXPECT_EQ(2, fake->Count("Reset"));
    // The retry must not report the loss again: callbacks run once for a loss, however many
    // attempts the reset takes.
    EXPECT_EQ(1, lostCalls);
    EXPECT_EQ(1, restoreCalls);
    EXPECT_EQ("abr", callbackOrder);
    EXPECT_EQ(1, CountLog("Device reset ok"));
}

TEST_F(FakeDeviceTest, ResetUnbindsResourcesAndTheNextDrawBindsTheRecreatedBuffer)
{
    Create();
    VertexBufferHandle vb = -1;
    IndexBufferHandle ib = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&vb, 5, 30, VB_DYNAMIC));
    ASSERT_TRUE(device->CreateIndexBuffer(&ib, 30, true));
    device->SetVertexBuffer(&vb);
    device->SetIndices(&ib, 0);
    // Binds the buffers on the device, so the reset has something to unbind.
    Draw();
    fake->ClearCalls();
    setup.cooperativeLevel = D3DERR_DEVICENOTRESET;
    ASSERT_TRUE(device->CheckDevice());
    setup.cooperativeLevel = D3D_OK;

    size_t reset = 0;
    while (reset < fake->calls.size() && fake->calls[reset].name != "Reset")
        ++reset;
    // Without a recorded Reset the search ends at the size of the list, and the checks below would
    // count calls that prove nothing.
    ASSERT_LT(reset, fake->calls.size());
    bool unbound[2] = {false, false}, indices = false, texture = false;
    // Looks only at calls before Reset, because the bindings must be gone by the time it runs. The
    // test c.a < 2 also keeps the index inside the two-entry array.
    for (size_t i = 0; i < reset; ++i) {
        const FakeCall& c = fake->calls[i];
        if (c.name == "SetStreamSource" && c.b == 0 && c.a < 2)
            unbound[c.a] = true;
        if (c.name == "SetIndices" && c.a == 0)
            indices = true;
        if (c.name == "SetTexture" && c.b == 0)
            texture = true;
    }
    EXPECT_TRUE(unbound[0] && unbound[1] && indices && texture);

    fake->ClearCalls();
    device->SetVertexBuffer(&vb);
    device->SetIndices(&ib, 0);
    EXPECT_TRUE(device->DrawIndexedPrimitive(PRIM_TRIANGLESTRIP, 0, 3, 0, 1));
    // Setting the same handle again must still reach the device, since the reset replaced the
    // buffer behind it and the earlier binding no longer counts.
    EXPECT_EQ(1, fake->Count("SetStreamSource"));
    EXPECT_EQ(1, fake->Count("SetIndices"));
    EXPECT_EQ(1, fake->Count("SetVertexShader"));
    EXPECT_GT(fake->Count("SetRenderState"), 60);  // the full default set again
    // Each default goes out once, not once by the reset and again by the draw.
    EXPECT_EQ(1u, fake->RenderStates(D3DRS_ZENABLE).size());
    // All ones is a wanted value like any other, not "unknown".
    for (int state : {D3DRS_STENCILMASK, D3DRS_STENCILWRITEMASK, D3DRS_MULTISAMPLEMASK, D3DRS_COLORWRITEENABLE})
        EXPECT_EQ(std::vector<uint32_t>{0xFFFFFFFFu}, fake->RenderStates(state)) << state;
    device->ReleaseVertexBuffer(&vb);
    device->ReleaseIndexBuffer(&ib);
}

// Other reset tests rely on this behaviour of the fake: a default-pool buffer that was not
// released shows up there as a failed Reset.
TEST_F(FakeDeviceTest, TheFakeRefusesResetWhileDefaultPoolBuffersExist)
{
    Create();
    IDirect3DVertexBuffer8* dynamic = nullptr;
    IDirect3DIndexBuffer8* managed = nullptr;
    ASSERT_EQ(D3D_OK, fake->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &dynamic));
    ASSERT_EQ(D3D_OK, fake->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &managed));
    // Reset takes a pointer it may write through, so it gets a copy of the stored parameters.
    D3DPRESENT_PARAMETERS pp = fake->present;
    EXPECT_EQ(D3DERR_INVALIDCALL, fake->Reset(&pp));
    dynamic->Release();
    // The managed buffer is still alive here, which shows that only the default pool blocks a
    // reset.
    EXPECT_EQ(D3D_OK, fake->Reset(&pp));
    managed->Release();
}

TEST_F(FakeDeviceTest, RetriedResetReleasesBuffersMadeAfterTheFailedAttempt)
{
    Create();
    lostCalls = restoreCalls = 0;
    callbackOrder.clear();
    device->AddLostCallback(OnLostA);
    device->AddRestoreCallback(OnRestore);
    VertexBufferHandle before = -1, between = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&before, 0, 8, VB_DYNAMIC));
    setup.cooperativeLevel = D3DERR_DEVICENOTRESET;
    // Two scripted failures, then success: the three checks below return false, false and true.
    setup.resetResults = {D3DERR_DEVICELOST, D3DERR_DEVICELOST};
    EXPECT_FALSE(device->CheckDevice());
    ASSERT_TRUE(device->CreateVertexBuffer(&between, 0, 8, VB_DYNAMIC));
    EXPECT_FALSE(device->CheckDevice());  // refused by the scripted result, not by a live buffer
    EXPECT_TRUE(setup.resetResults.empty());
    EXPECT_TRUE(device->CheckDevice());
    // Two failure lines and one success line make three; the next check shows that the success is
    // logged only once.
    EXPECT_EQ(3, CountLog("d3d device reset failed") + CountLog("Device reset ok"));
    EXPECT_EQ(1, CountLog("Device reset ok"));
    EXPECT_EQ("ar", callbackOrder);
    // Both buffers come back, the one lost in the first attempt and the one made between the
    // attempts.
    EXPECT_NE(nullptr, device->LockVertexBuffer(&before, 0, 0, 0));
    device->UnlockVertexBuffer(&before);
    EXPECT_NE(nullptr, device->LockVertexBuffer(&between, 0, 0, 0));
    device->UnlockVertexBuffer(&between);
    device->ReleaseVertexBuffer(&before);
    device->ReleaseVertexBuffer(&between);
}

TEST_F(FakeDeviceTest, SetModeResetsTheExistingDevice)
{
    Create();
    HWND window = nullptr;
    ASSERT_TRUE(device->SetMode(window, 800, 600, false, 75));
    EXPECT_EQ(1, fake->Count("Reset"));
    // The requested 75 Hz is dropped, because Direct3D 8 wants a refresh rate of 0 for a windowed
    // device.
    EXPECT_EQ(0u, fake->present.FullScreen_RefreshRateInHz);
    Viewport vp;
    device->GetViewport(&vp);
    // The viewport follows the new back buffer without a separate call to set it.
    EXPECT_EQ(800u, vp.width);
    EXPECT_EQ(600u, vp.height);
    setup.resetResults = {D3DERR_INVALIDCALL};
    EXPECT_FALSE(device->SetMode(window, 640, 480, false, 0));
    EXPECT_EQ(1, CountLog("Reset or CreateDevice error: D3DERR_INVALIDCALL"));
}

TEST_F(FakeDeviceTest, DrawCallsNeedAtLeastOnePrimitive)
{
    Create();
    struct Case
    {
        bool indexed;
        int count;
        bool draws;
    } cases[] = {{true, 0, false},  {true, 1, true},    {true, 2, true},
                 {false, 0, false}, {false, -1, false}, {false, 1, true}};
    device->ResetStats();
    int drawn = 0;
    for (const Case& c : cases) {
        fake->ClearCalls();
        bool ok = c.indexed ? device->DrawIndexedPrimitive(PRIM_TRIANGLESTRIP, 0, 4, 0, c.count)
                            : device->DrawPrimitive(PRIM_TRIANGLELIST, 0, c.count);
        EXPECT_EQ(c.draws, ok);
        EXPECT_EQ(c.draws ? 1 : 0, fake->Count(c.indexed ? "DrawIndexedPrimitive" : "DrawPrimitive"));
        if (c.draws) {
            drawn += c.count;
            EXPECT_EQ((uint64_t)(c.indexed ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLELIST), fake->calls.back().a);
        }
    }
    // Only accepted draws count: 1 + 2 indexed primitives and 1 plain one make 4.
    EXPECT_EQ(drawn, device->GetPrimitiveCount());
    device->ResetStats();
    EXPECT_EQ(0, device->GetPrimitiveCount());
}

TEST_F(FakeDeviceTest, FrameOperationsAndLights)
{
    Create();
    EXPECT_TRUE(device->BeginScene());
    EXPECT_TRUE(device->IsInScene());
    EXPECT_TRUE(device->EndScene());
    EXPECT_FALSE(device->IsInScene());
    EXPECT_TRUE(device->Present());
    EXPECT_EQ(0, device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF00FF00u));
    EXPECT_EQ((uint64_t)0xFF00FF00u, fake->calls.back().b);

    LightRecord light = {};
    light.type = LIGHT_DIRECTIONAL;
    EXPECT_EQ(0, device->SetLight(0, &light));
    EXPECT_EQ((uint64_t)D3DLIGHT_DIRECTIONAL, fake->calls.back().b);
    // Direct3D numbers its directional light 3, but the record has its own numbering, in which 3
    // is no valid type. Types are translated, not passed through, and an unknown one gives a
    // negative result.
    light.type = 3;
    EXPECT_LT(device->SetLight(0, &light), 0);
    EXPECT_EQ(0, device->LightEnable(0, 1));
    MaterialRecord material = {};
    EXPECT_EQ(0, device->SetMaterial(&material));
    EXPECT_TRUE(device->GetCapFlag(0));
    EXPECT_FALSE(device->GetCapFlag(1));
    // A number outside the range of known flags reads as false on either side.
    EXPECT_FALSE(device->GetCapFlag(-1));
    EXPECT_FALSE(device->GetCapFlag(1000));
}

TEST_F(FakeDeviceTest, VirtualScreenMapsOntoTheBackBuffer)
{
    float x = 512, y = 384;
    device->ScreenToVirtual(&x, &y);  // no device yet: 1024 x 768
    EXPECT_FLOAT_EQ(512, x);
    EXPECT_FLOAT_EQ(384, y);
    device->VirtualToScreen(&x, &y);
    EXPECT_FLOAT_EQ(512, x);
    Create();
    ASSERT_TRUE(device->SetMode(nullptr, 640, 480, false, 0));
    // The virtual screen is 1024 x 768 whatever the back buffer measures, so x scales by 640 /
    // 1024 and y by 480 / 768. The far corner lands on 640, 480, and converting back returns the
    // start values.
    x = 1024, y = 768;
    device->VirtualToScreen(&x, &y);
    EXPECT_FLOAT_EQ(640, x);
    EXPECT_FLOAT_EQ(480, y);
    device->ScreenToVirtual(&x, &y);
    EXPECT_FLOAT_EQ(1024, x);
    EXPECT_FLOAT_EQ(768, y);
}

TEST_F(FakeDeviceTest, GammaRampReachesTheDevice)
{
    Create();
    device->SetGamma(0.5f, 0.5f, 0.5f);
    // The values fit a straight ramp of i / 256 * 65535 cut to a whole number: entry 128 gives
    // 32767 and entry 255 gives 65279.
    EXPECT_EQ(32767, fake->gamma.red[128]);
    EXPECT_EQ(65279, fake->gamma.blue[255]);
    device->SetGamma(0.5f, 1.0f, 0.5f);
    // Raising the second argument lifts the ramp: entry 0 now starts at 32767, and the top is held
    // at 65535, the largest value a 16-bit entry can take.
    EXPECT_EQ(32767, fake->gamma.green[0]);
    EXPECT_EQ(65535, fake->gamma.green[255]);
}

TEST_F(FakeDeviceTest, MissingTextureAndInvalidHandlesFail)
{
    Create();
    captured.lines.clear();
    // A value other than -1 proves that the failed load resets the handle.
    TextureHandle t = 5;
    EXPECT_FALSE(device->LoadTexture(&t, String("a.tga"), 0));
    EXPECT_EQ(-1, t);
    EXPECT_EQ(1, CountLog("Cannot open a.tga"));
    EXPECT_EQ(1, CountLog("texmap failed to load: a.tga"));
    TextureHandle none = -1;
    // A handle of -1 means no texture, which is a valid request; stage 2 and the unused handle 7
    // are refused.
    EXPECT_TRUE(device->SetTexture(0, &none, 0));
    EXPECT_FALSE(device->SetTexture(2, &none, 0));
    TextureHandle beyond = 7;
    EXPECT_FALSE(device->SetTexture(0, &beyond, 0));
    String name;
    device->GetTextureName(&t, name);
    EXPECT_STREQ("not found", name.text());
    EXPECT_EQ(-1, device->ReservedVertexOp1(1, 2));
}

// Screenshots run in a fresh folder of their own.
class ScreenshotTest : public FakeDeviceTest
{
protected:
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        ASSERT_TRUE(m_temp.Create("render_shots"));
        // Screenshots and the file helpers use bare names, so the temporary folder has to be the
        // current one.
        ASSERT_TRUE(m_temp.Enter());
    }
    void TearDown() override
    {
        m_temp.Remove();
        FakeDeviceTest::TearDown();
    }
    static std::vector<uint8_t> Read(const char* name)
    {
        std::string bytes = ReadWholeFile(name);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    static void Touch(const char* name, const char* text) { WriteWholeFile(name, text); }

    TempFolder m_temp;
};

TEST_F(ScreenshotTest, WritesTheNextFreeFileWithoutTouchingExistingOnes)
{
    Create();
    ASSERT_TRUE(device->SetMode(nullptr, 4, 2, false, 0));
    Touch("screen00.tga", "keep");
    Touch("screen01.tga", "keep");
    setup.renderTargetFill = 0x80112233u;
    EXPECT_EQ(0, device->SaveScreenshot());
    EXPECT_EQ(std::vector<uint8_t>({'k', 'e', 'e', 'p'}), Read("screen00.tga"));
    std::vector<uint8_t> tga = Read("screen02.tga");
    // An 18-byte header and 4 x 2 pixels of 3 bytes make 42.
    ASSERT_EQ(18u + 4 * 2 * 3, tga.size());
    // Header bytes as TGA defines them: type 2 is uncompressed true colour, 12 and 14 are the low
    // bytes of width and height, 16 is the bits per pixel, and 0x20 in byte 17 puts the first row
    // at the top.
    EXPECT_EQ(2, tga[2]);
    EXPECT_EQ(4, tga[12]);
    EXPECT_EQ(2, tga[14]);
    EXPECT_EQ(24, tga[16]);
    EXPECT_EQ(0x20, tga[17]);
    // TGA stores blue, green, red, so 0x80112233 comes out as 33 22 11 with its alpha dropped.
    EXPECT_EQ(0x33, tga[18]);
    EXPECT_EQ(0x22, tga[19]);
    EXPECT_EQ(0x11, tga[20]);
}

TEST_F(ScreenshotTest, CountsPastNinetyNine)
{
    Create();
    ASSERT_TRUE(device->SetMode(nullptr, 4, 2, false, 0));
    char name[32];
    for (int i = 0; i < 100; ++i) {
        // %02d sets a minimum of two digits, not a limit, so number 100 gets three and the name
        // becomes screen100.tga.
        snprintf(name, sizeof(name), "screen%02d.tga", i);
        Touch(name, "x");
    }
    EXPECT_EQ(0, device->SaveScreenshot());
    EXPECT_EQ(18u + 24u, Read("screen100.tga").size());
}

TEST_F(ScreenshotTest, WritesNoFileWhenItCannotConvertOrCopy)
{
    Create();
    ASSERT_TRUE(device->SetMode(nullptr, 4, 2, false, 0));
    setup.renderTargetFormat = D3DFMT_A4R4G4B4;
    EXPECT_LT(device->SaveScreenshot(), 0);
    EXPECT_TRUE(Read("screen00.tga").empty());
    EXPECT_EQ(1, CountLog("screenshot: back-buffer format A4R4G4B4 has no conversion"));
    // Takes back the unsupported format, so the second attempt gets as far as the image surface.
    setup.renderTargetFormat = D3DFMT_UNKNOWN;
    setup.failImageSurface = true;
    EXPECT_LT(device->SaveScreenshot(), 0);
    EXPECT_TRUE(Read("screen00.tga").empty());
    // Read returns nothing for an empty file as well as for a missing one; the attributes show
    // that no file was created.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("screen00.tga"));
}
