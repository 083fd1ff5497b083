// The deferred state cache, the 27 stackable states and the stage presets.
#include "render_fixture.h"

// The engine states in the device's order, for the stack depths.
enum TestEngineState
{
// Keeps the name and drops the type, so expanding RENDER_DEVICE_STATES numbers the states from 0
// by their place in that list. StateDepth takes that number as its index.
#define TEST_STATE_ID(Name, Type) TS_##Name,
    RENDER_DEVICE_STATES(TEST_STATE_ID)
#undef TEST_STATE_ID
};

class StateTest : public FakeDeviceTest
{
protected:
    // The order matters: the first draw flushes the defaults, and only then is the record cleared.
    // Without it, tests that expect no SetRenderState call would count the default set as well.
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        Create();
        Draw();  // sends the default set
        fake->ClearCalls();
    }
    // An empty result means the cache held the call back. Comparing with a one-element vector
    // checks both the value and that it went out just once.
    std::vector<uint32_t> Sent(int state) const { return fake->RenderStates(state); }
};

TEST_F(StateTest, AStateIsSentOnceAndNotAtAllWhenSetBack)
{
    device->SetCullMode(1);
    Draw();
    EXPECT_EQ(std::vector<uint32_t>{D3DCULL_CW}, Sent(D3DRS_CULLMODE));
    fake->ClearCalls();
    Draw();
    EXPECT_EQ(0, fake->Count("SetRenderState"));

    // Both states end where they were last sent: fog goes on and off again, cull goes 1, 2, 1.
    // Values are compared at the flush, not in the setters, so the steps in between don't reach
    // Direct3D.
    device->SetFogEnable(true);
    device->SetFogEnable(false);
    device->SetCullMode(2);
    device->SetCullMode(1);
    Draw();
    EXPECT_EQ(0, fake->Count("SetRenderState"));
}

TEST_F(StateTest, PushSetAndPopRestoreTheStateBelow)
{
    // Saves mode 0 and sets mode 1, which is ONE/ONE with blending on. Only the enable and the
    // destination differ from what was last sent, so two calls go out instead of three.
    device->PushSetBlendMode(1);
    Draw();
    EXPECT_EQ(std::vector<uint32_t>{TRUE}, Sent(D3DRS_ALPHABLENDENABLE));
    EXPECT_TRUE(Sent(D3DRS_SRCBLEND).empty());  // already "one" since the reset
    EXPECT_EQ(std::vector<uint32_t>{D3DBLEND_ONE}, Sent(D3DRS_DESTBLEND));
    EXPECT_EQ((uint32_t)D3DBLEND_ONE, device->Cache().rsSent[D3DRS_SRCBLEND]);
    EXPECT_EQ(1, device->GetBlendMode());
    fake->ClearCalls();
    device->PopBlendMode();
    Draw();
    // Mode 0 only switches blending off. The factors have no effect then and are left alone, so
    // the cache still holds ONE for the destination and a return to mode 1 needs just the enable.
    EXPECT_EQ(std::vector<uint32_t>{FALSE}, Sent(D3DRS_ALPHABLENDENABLE));
    EXPECT_TRUE(Sent(D3DRS_SRCBLEND).empty());
    EXPECT_TRUE(Sent(D3DRS_DESTBLEND).empty());
    EXPECT_EQ((uint32_t)D3DBLEND_ONE, device->Cache().rsSent[D3DRS_DESTBLEND]);
    EXPECT_EQ(0, device->GetBlendMode());
}

TEST_F(StateTest, BlendModesMapToFactorPairs)
{
    struct Case
    {
        int mode;
        uint32_t source, destination;
    } cases[] = {
        {2, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {3, D3DBLEND_ZERO, D3DBLEND_ZERO},
        {15, D3DBLEND_ONE, D3DBLEND_ONE},
        {4, D3DBLEND_ZERO, D3DBLEND_ONE},
        {14, D3DBLEND_ONE, D3DBLEND_ZERO},
        {123, D3DBLEND_SRCALPHASAT, D3DBLEND_SRCALPHASAT},
    };
    // Reads the cache rather than the recorded calls, because a factor shared by two neighbouring
    // rows is not sent again: from mode 15 to 4 only the source changes, ONE to ZERO.
    for (const Case& c : cases) {
        device->SetBlendMode(c.mode);
        device->FlushStates();
        EXPECT_EQ(c.source, device->Cache().rsSent[D3DRS_SRCBLEND]) << c.mode;
        EXPECT_EQ(c.destination, device->Cache().rsSent[D3DRS_DESTBLEND]) << c.mode;
        EXPECT_EQ(1u, device->Cache().rsSent[D3DRS_ALPHABLENDENABLE]) << c.mode;
    }
}

TEST_F(StateTest, DepthModesSetTestWriteAndFunction)
{
    struct Case
    {
        int mode;
        uint32_t enable, write, func;
    } cases[] = {
        {2, TRUE, FALSE, D3DCMP_LESSEQUAL},
        {3, TRUE, TRUE, D3DCMP_ALWAYS},
        {1, TRUE, TRUE, D3DCMP_LESSEQUAL},
        {0, FALSE, TRUE, D3DCMP_LESSEQUAL},  // only the test goes off
    };
    // The rows depend on their order: mode 1 puts the function back to LESSEQUAL after mode 3's
    // ALWAYS, so mode 0 is checked against write and function values equal to those already there.
    for (const Case& c : cases) {
        device->SetDepthMode(c.mode);
        device->FlushStates();
        EXPECT_EQ(c.enable, device->Cache().rsSent[D3DRS_ZENABLE]) << c.mode;
        EXPECT_EQ(c.write, device->Cache().rsSent[D3DRS_ZWRITEENABLE]) << c.mode;
        EXPECT_EQ(c.func, device->Cache().rsSent[D3DRS_ZFUNC]) << c.mode;
    }
}

TEST_F(StateTest, ValuesOutsideTheirTableAreIgnored)
{
    struct Case
    {
        // The lambdas capture nothing and so convert to plain function pointers. The last column
        // is the default that must survive; blend 124, for example, lies one past 123, the highest
        // mode in the factor test.
        const char* name;
        void (*set)(RenderDevice*);
        int (*get)(RenderDevice*);
        int before;
    } cases[] = {
        {"blend 124", [](RenderDevice* d) { d->SetBlendMode(124); }, [](RenderDevice* d) { return d->GetBlendMode(); },
         0},
        {"blend -1", [](RenderDevice* d) { d->PushSetBlendMode(-1); },
         [](RenderDevice* d) { return d->GetBlendMode(); }, 0},
        {"cull 3", [](RenderDevice* d) { d->SetCullMode(3); }, [](RenderDevice* d) { return d->GetCullMode(); }, 0},
        {"depth func 8", [](RenderDevice* d) { d->SetDepthFunc(8); }, [](RenderDevice* d) { return d->GetDepthFunc(); },
         3},
        {"fog 4", [](RenderDevice* d) { d->SetFogVertexMode(4); },
         [](RenderDevice* d) { return d->GetFogVertexMode(); }, 0},
        {"fill 3", [](RenderDevice* d) { d->SetFillMode(3); }, [](RenderDevice* d) { return d->GetFillMode(); }, 2},
        {"shade 2", [](RenderDevice* d) { d->SetShadeMode(2); }, [](RenderDevice* d) { return d->GetShadeMode(); }, 1},
        {"depth 4", [](RenderDevice* d) { d->SetDepthMode(4); }, [](RenderDevice* d) { return d->GetDepthMode(); }, 1},
    };
    for (const Case& c : cases) {
        c.set(device);
        EXPECT_EQ(c.before, c.get(device)) << c.name;
    }
    // A refused value must not leave its state marked for sending either, so the draw has nothing
    // to flush.
    Draw();
    EXPECT_EQ(0, fake->Count("SetRenderState"));
}

TEST_F(StateTest, PushSetWithABadValuePushesAndIgnoresOnlyTheSet)
{
    device->PushSetBlendMode(2);
    // The push happens although 124 is refused: depth goes 1 to 2 and the value stays 2. Callers
    // pair a PushSet with a Pop, and if the push were dropped too, that Pop would remove the level
    // below and bring back 0 too early.
    device->PushSetBlendMode(124);
    EXPECT_EQ(2, device->StateDepth(TS_BlendMode));
    EXPECT_EQ(2, device->GetBlendMode());
    device->PushSetCullMode(3);
    EXPECT_EQ(1, device->StateDepth(TS_CullMode));
    EXPECT_EQ(0, device->GetCullMode());
    device->PopBlendMode();  // the caller's Pop of the bad PushSet
    EXPECT_EQ(1, device->StateDepth(TS_BlendMode));
    EXPECT_EQ(2, device->GetBlendMode());
    device->PopBlendMode();
    device->PopCullMode();
    EXPECT_EQ(0, device->StateDepth(TS_BlendMode));
    EXPECT_EQ(0, device->StateDepth(TS_CullMode));
    EXPECT_EQ(0, device->GetBlendMode());
    EXPECT_EQ(0, CountLog("render state stack"));
}

TEST_F(StateTest, StacksRefusePushesBeyondTheirDepthAndPopsAtZero)
{
    // Pushing 1 to 63 saves the values 0 to 62 and fills the stack, so the pops further down must
    // return 62, 61 and so on to 0.
    for (int i = 1; i < 64; ++i)
        device->PushSetZBias(i);
    EXPECT_EQ(63, device->GetZBias());
    EXPECT_EQ(63, device->StateDepth(TS_ZBias));
    EXPECT_EQ(0, CountLog("render state stack full"));
    // On a full stack PushSet drops the set along with the push, so the bias stays 63 and not 99.
    // The two refusals together log one line, as do the two pops at zero below.
    device->PushSetZBias(99);
    device->PushZBias();
    EXPECT_EQ(63, device->GetZBias());
    EXPECT_EQ(63, device->StateDepth(TS_ZBias));
    EXPECT_EQ(1, CountLog("render state stack full: push refused"));
    for (int i = 62; i >= 0; --i) {
        device->PopZBias();
        EXPECT_EQ(i, device->GetZBias());
    }
    device->PopZBias();
    device->PopZBias();
    EXPECT_EQ(0, device->GetZBias());
    EXPECT_EQ(0, device->StateDepth(TS_ZBias));
    EXPECT_EQ(1, CountLog("render state stack empty: pop refused"));
    // A push alone saves the value without changing it, so lighting still reads its default.
    device->PushLighting();
    EXPECT_FALSE(device->GetLighting());
}

TEST_F(StateTest, FloatAndColourStatesSendTheirBits)
{
    device->SetFogStart(2.5f);
    device->SetAmbient(0x80FF0000u);
    device->SetColorWriteEnable(7);
    Draw();
    // SetRenderState takes a 32-bit integer, so a float travels as its bit pattern: 2.5f is
    // 0x40200000. A numeric conversion would send 2.
    float f = 2.5f;
    uint32_t bits;
    memcpy(&bits, &f, 4);
    EXPECT_EQ(std::vector<uint32_t>{bits}, Sent(D3DRS_FOGSTART));
    EXPECT_EQ(std::vector<uint32_t>{0x80FF0000u}, Sent(D3DRS_AMBIENT));
    EXPECT_EQ(std::vector<uint32_t>{7}, Sent(D3DRS_COLORWRITEENABLE));
    EXPECT_FLOAT_EQ(2.5f, device->GetFogStart());
}

TEST_F(StateTest, AlphaTestNeedsAPositiveReferenceAndTheComparison)
{
    device->SetAlphaTest(128);
    Draw();
    EXPECT_EQ(std::vector<uint32_t>{TRUE}, Sent(D3DRS_ALPHATESTENABLE));
    EXPECT_EQ(std::vector<uint32_t>{128}, Sent(D3DRS_ALPHAREF));
    EXPECT_EQ(std::vector<uint32_t>{D3DCMP_GREATEREQUAL}, Sent(D3DRS_ALPHAFUNC));
    fake->ClearCalls();
    // Reference 0 turns the test off and sends nothing else, since Direct3D ignores the reference
    // while the test is disabled.
    device->SetAlphaTest(0);
    Draw();
    EXPECT_EQ(std::vector<uint32_t>{FALSE}, Sent(D3DRS_ALPHATESTENABLE));
    EXPECT_TRUE(Sent(D3DRS_ALPHAREF).empty());
}

TEST_F(FakeDeviceTest, AlphaTestIsOffWithoutTheComparison)
{
    // The capability must be gone before Create, which is why this test uses FakeDeviceTest:
    // StateTest has already made its device by the time a test body runs.
    setup.caps.AlphaCmpCaps = 0;
    Create();
    device->SetAlphaTest(128);
    Draw();
    EXPECT_EQ(0u, device->Cache().rsSent[D3DRS_ALPHATESTENABLE]);
    EXPECT_EQ(0u, device->Cache().rsSent[D3DRS_ALPHAREF]);
}

TEST_F(StateTest, StagePresetsSetOperationAndArguments)
{
    // The second argument picks alpha (0) or colour (1). Preset 25 is refused and leaves 21 in
    // force, and stages 2 and -1 are ignored. Stage 1 is set first, yet stage 0 must go out first.
    device->SetTextureStageOp(1, 0, 3);
    device->SetTextureStageOp(0, 1, 21);
    device->SetTextureStageOp(0, 1, 25);
    device->SetTextureStageOp(2, 1, 3);
    device->SetTextureStageOp(-1, 1, 3);
    Draw();
    std::vector<std::vector<uint64_t>> sent;
    for (const FakeCall& c : fake->calls)
        if (c.name == "SetTextureStageState")
            sent.push_back({c.a, c.b, c.c});
    std::vector<std::vector<uint64_t>> expected = {
        {0, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD}, {0, D3DTSS_COLORARG2, D3DTA_TFACTOR},
        {0, D3DTSS_COLORARG0, D3DTA_CURRENT},    {1, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        {1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},    {1, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    };
    EXPECT_EQ(expected, sent);  // stage 0 arg1 was already "texture"
}

TEST_F(StateTest, TransformsAreSentWhenDirtyEvenIfEqual)
{
    Matrix4 m = MatrixTranslation(1, 2, 3);
    device->LoadMatrix(&m);
    Draw();
    EXPECT_EQ(1, fake->Count("SetTransform"));
    EXPECT_FLOAT_EQ(3.0f, fake->transforms[D3DTS_VIEW]._43);
    fake->ClearCalls();
    // Loading marks the matrix dirty without comparing it, so an equal one is sent again. The draw
    // after that, with no load in between, sends none.
    device->LoadMatrix(&m);
    Draw();
    EXPECT_EQ(1, fake->Count("SetTransform"));
    fake->ClearCalls();
    Draw();
    EXPECT_EQ(0, fake->Count("SetTransform"));
}

// The benchmark's pattern: every batch pushes its blend mode and pops it
// again. In a steady frame only the changes between runs reach Direct3D,
// as few calls as hand-written raw code that tracks what changed.
TEST_F(StateTest, NestedPushPopSendsOnlyTheChangesBetweenBatches)
{
    VertexBufferHandle vb = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&vb, VF_XYZRHW_DIFFUSE_TEX1, 27 * 6, 0));
    const int modes[3] = {15, 2, 0};
    for (int frame = 0; frame < 2; ++frame) {
        // Clearing at the start of both frames leaves only the second one in the final counts. The
        // first absorbs the one-time calls, such as binding the stream and switching the depth
        // test off.
        fake->ClearCalls();
        device->PushSetDepthMode(0);
        for (int b = 0; b < 27; ++b) {
            // Batches 0-2 use mode 15, 3-5 mode 2 and 6-8 mode 0, so 27 batches make three cycles
            // of nine. The pop to mode 0 after a draw costs nothing, because the next push
            // replaces it before anything is flushed.
            device->PushSetBlendMode(modes[(b / 3) % 3]);
            device->SetVertexBuffer(&vb);
            EXPECT_TRUE(device->DrawPrimitive(PRIM_TRIANGLELIST, b * 6, 2));
            device->PopBlendMode();
        }
        device->PopDepthMode();
    }
    // Per cycle of three runs: 15 -> 2 changes two factors, 2 -> 0 the
    // enable, 0 -> 15 the enable and both factors.
    EXPECT_EQ(27, fake->Count("DrawPrimitive"));
    EXPECT_EQ(3 * 6, fake->Count("SetRenderState"));
    EXPECT_EQ(0, fake->Count("SetStreamSource"));
    EXPECT_EQ(0, fake->Count("SetVertexShader"));
    device->ReleaseVertexBuffer(&vb);
}
