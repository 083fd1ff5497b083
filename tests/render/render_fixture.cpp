/*
 * Gives every render test a fresh device on top of a fake Direct3D 8. SetUp restores the default
 * settings, installs the fake and makes the device object; a test then calls Create before it
 * draws. TearDown releases the device and checks that no fake object is left alive.
 */
#include "render_fixture.h"

void ResetVideoVariables()
{
    // The variables are shared by all tests, so a value set by one would otherwise leak into the
    // next.
    ConsoleVariable* all[] = {&engineCore.vidAdapter,    &engineCore.vidWidth,
                              &engineCore.vidHeight,     &engineCore.vidRefresh,
                              &engineCore.vidBkFormat,   &engineCore.vidDsFormat,
                              &engineCore.vidBehaviour,  &engineCore.vidVSync,
                              &engineCore.vidFullScreen, &engineCore.vidCompressedTextures,
                              &engineCore.vidMaxLights};
    for (ConsoleVariable* v : all)
        v->Set(v->DefaultText());
}

void FakeDeviceTest::SetUp()
{
    captured.lines.clear();
    ResetVideoVariables();
    setup.caps.MaxActiveLights = 8;
    setup.caps.MaxPointSize = 64.0f;
    setup.caps.AlphaCmpCaps = D3DPCMPCAPS_GREATEREQUAL;
    setup.caps.TextureOpCaps = D3DTEXOPCAPS_LERP | D3DTEXOPCAPS_MULTIPLYADD;
    InstallFakeD3D8(&setup);
    device = static_cast<D3D8Device*>(CreateRenderDevice());
}

void FakeDeviceTest::TearDown()
{
    // Release must come before the live counts are checked, since the device still holds its
    // objects until then.
    if (device)
        device->Release();
    device = nullptr;
    InstallFakeD3D8(nullptr);
    EXPECT_EQ(0, fakeLiveBuffers);
    EXPECT_EQ(0, fakeLiveSurfaces);
    EXPECT_EQ(0, fakeLiveDevices);
    EXPECT_EQ(0, fakeLiveTextures);
}

FakeDevice* FakeDeviceTest::Create()
{
    EXPECT_TRUE(device->Init(LogCapture::Record, &engineCore));
    EXPECT_TRUE(device->CreateDevice());
    fake = LastFakeD3D8() ? LastFakeD3D8()->lastDevice : nullptr;
    EXPECT_NE(nullptr, fake);
    return fake;
}

void FakeDeviceTest::Draw() { EXPECT_TRUE(device->DrawPrimitive(PRIM_TRIANGLELIST, 0, 1)); }
