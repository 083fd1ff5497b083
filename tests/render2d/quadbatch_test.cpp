// The quad batcher on the recording fake device.
#include "render2d_fixture.h"

namespace {

// Each vertex carries its origin: x and the low colour bits hold the quad's number, y the corner.
// Numbering restarts at 0 with every call.
void FillQuads(QuadBatch& batch, int count)
{
    for (int i = 0; i < count; ++i) {
        ScreenVertex* v = batch.ReserveQuad();
        for (int k = 0; k < 4; ++k)
            v[k] = ScreenVertex{(float)i, (float)k, 0, 1, 0xFF000000u | (uint32_t)i, 0, 0};
    }
}

}  // namespace

TEST_F(Fake2dTest, FlushWithNothingPendingMakesNoDeviceCall)
{
    batch->Flush();
    EXPECT_TRUE(fake->calls.empty());
    // Begin itself reaches the device to build the index buffer, so the calls are cleared before
    // the empty flush is checked.
    batch->Begin(6);
    fake->ClearCalls();
    batch->Flush();
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(Fake2dTest, FirstBeginBuildsTheQuadIndexPatternOnce)
{
    // The index buffer is made by the first Begin, not by Init; until then its handle is -1.
    EXPECT_EQ(-1, batch->IndexBuffer());
    batch->Begin(6);
    IndexBufferHandle ib = batch->IndexBuffer();
    ASSERT_GE(ib, 0);
    EXPECT_EQ(1, fake->Count("CreateIndexBuffer"));
    // 1000 quads of 6 indices at 2 bytes each are 12000 bytes.
    EXPECT_EQ((uint64_t)12000, fake->calls[0].a);
    batch->Begin(0);
    batch->Begin(6);
    EXPECT_EQ(1, fake->Count("CreateIndexBuffer"));
    EXPECT_EQ(ib, batch->IndexBuffer());

    const uint16_t* index = (const uint16_t*)device->LockIndexBuffer(&ib, 0, 0, LOCK_READONLY);
    ASSERT_NE(nullptr, index);
    // The first two quads, the middle and the last. Quad 500 must read 2001, 2002, 2000, 2000,
    // 2002, 2003; the largest index of all, 3999, fits easily in 16 bits.
    for (int a : {0, 1, 500, 999}) {
        const uint16_t expected[6] = {(uint16_t)(4 * a + 1), (uint16_t)(4 * a + 2), (uint16_t)(4 * a),
                                      (uint16_t)(4 * a),     (uint16_t)(4 * a + 2), (uint16_t)(4 * a + 3)};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(expected[k], index[6 * a + k]) << "quad " << a << " index " << k;
    }
    device->UnlockIndexBuffer(&ib);
}

TEST_F(Fake2dTest, NineHundredNinetyNineQuadsWaitAndTheThousandthDrawsThem)
{
    batch->Begin(6);
    FillQuads(*batch, 999);
    EXPECT_EQ(3996, batch->PendingVertices());
    EXPECT_TRUE(DrawnPrimitives().empty());
    fake->ClearCalls();
    // Reserving the thousandth quad draws the 999 waiting ones first and then starts a new batch,
    // which is why 4 vertices are pending afterwards.
    FillQuads(*batch, 1);
    // 749 quads fit behind the cursor of a fresh 3000-vertex buffer; the
    // other 250 restart at vertex 0 with discard.
    EXPECT_EQ((std::vector<uint64_t>{1498, 500}), DrawnPrimitives());
    std::vector<Lock> locks = VertexLocks(28);
    ASSERT_EQ(2u, locks.size());
    EXPECT_EQ(0u, locks[0].first);
    // The chunk size leaves one vertex of the room unused: 2999 / 4 gives 749 quads, or 2996
    // vertices and 1498 triangles.
    EXPECT_EQ(2996u, locks[0].count);
    EXPECT_EQ(0u, locks[1].first);
    EXPECT_EQ(1000u, locks[1].count);
    // Discard lets the driver hand out fresh memory, so restarting at vertex 0 does not disturb
    // the first chunk that was just submitted.
    EXPECT_EQ((uint64_t)D3DLOCK_DISCARD, locks[1].flags);
    EXPECT_EQ(4, batch->PendingVertices());
    // The first 250 quads of the second chunk hold quads 749.. of the batch.
    std::vector<ScreenVertex> v = ReadScreenVertices(ScreenVB(), 0, 4);
    // The second chunk overwrote the start of the buffer, so vertex 0 now belongs to quad 749 and
    // no longer to quad 0.
    EXPECT_EQ(749.0f, v[0].x);
    EXPECT_EQ(0xFF000000u | 749u, v[3].colour);
}

TEST_F(Fake2dTest, ChunksFollowTheAppendCursorAndWrapToVertexZero)
{
    batch->Begin(6);
    // Two flushes of 100 quads move the append cursor to vertex 800 before the measured one.
    FillQuads(*batch, 100);
    batch->Flush();
    FillQuads(*batch, 100);
    batch->Flush();
    fake->ClearCalls();
    // 400 + 400 used: 2199 vertices of room give 549 quads, the rest wraps.
    FillQuads(*batch, 700);
    batch->Flush();
    std::vector<Lock> locks = VertexLocks(28);
    ASSERT_EQ(2u, locks.size());
    EXPECT_EQ(800u, locks[0].first);
    EXPECT_EQ(2196u, locks[0].count);
    // No-overwrite promises that the 800 vertices already submitted stay untouched, so the driver
    // need not wait for them.
    EXPECT_EQ((uint64_t)D3DLOCK_NOOVERWRITE, locks[0].flags);
    EXPECT_EQ(0u, locks[1].first);
    // The 151 quads left over from 700 - 549 take 604 vertices and 302 triangles.
    EXPECT_EQ(604u, locks[1].count);
    EXPECT_EQ((std::vector<uint64_t>{1098, 302}), DrawnPrimitives());
    // Each chunk is indexed from its own first vertex.
    std::vector<uint64_t> bases;
    // The index pattern always counts from 0, so a chunk is reached through the base vertex given
    // to SetIndices.
    for (const FakeCall& c : fake->calls)
        if (c.name == "SetIndices")
            bases.push_back(c.b);
    EXPECT_EQ((std::vector<uint64_t>{800, 0}), bases);
    EXPECT_EQ(0, batch->PendingVertices());
}

TEST_F(Fake2dTest, ThreeFramesUseThreeBuffersOfEachFormat)
{
    struct Case
    {
        // Format 6 holds screen vertices of 28 bytes, format 0 world vertices of 24; each has its
        // own set of three buffers.
        int format;
        int stride;
    } cases[] = {{6, 28}, {0, 24}};
    for (const Case& c : cases) {
        std::vector<uint64_t> streams;
        for (uint32_t frame = 0; frame < 4; ++frame) {
            // Frames 30 to 33 leave remainders 0, 1, 2 and 0 when divided by 3, so the fourth
            // frame returns to the first one's buffer.
            SetFrame(frame + 30);
            fake->ClearCalls();
            batch->Begin(c.format);
            if (c.format)
                FillQuads(*batch, 1);
            else
                batch->ReserveWorldQuad();
            batch->Flush();
            for (const FakeCall& call : fake->calls)
                if (call.name == "SetStreamSource") {
                    streams.push_back(call.b);
                    EXPECT_EQ((uint64_t)c.stride, call.c);
                }
        }
        ASSERT_EQ(4u, streams.size()) << "format " << c.format;
        EXPECT_NE(streams[0], streams[1]);
        EXPECT_NE(streams[1], streams[2]);
        EXPECT_NE(streams[0], streams[2]);
        EXPECT_EQ(streams[0], streams[3]);
    }
    SetFrame(3);
    EXPECT_EQ(buffers.m_screen[0], *ScreenVB());
    SetFrame(5);
    EXPECT_EQ(buffers.m_world[2], *WorldVB());
}

TEST_F(Fake2dTest, RectHelpersWriteCornersTextureAndDiscardAnOpenBatch)
{
    batch->Begin(6);
    FillQuads(*batch, 5);
    fake->ClearCalls();
    // The rectangle draws at once and drops the five pending quads: only its two triangles appear,
    // and it sits at vertex 0 because the dropped quads never took buffer space.
    batch->AddRect(10, 20, 110, 70, 0xFF123456u);
    EXPECT_EQ((std::vector<uint64_t>{2}), DrawnPrimitives());
    std::vector<ScreenVertex> v = ReadScreenVertices(ScreenVB(), 0, 4);
    // Stored A, B, D, C: left-bottom, left-top, right-top, right-bottom.
    const float expected[4][4] = {{10, 70, 0, 1}, {10, 20, 0, 0}, {110, 20, 1, 0}, {110, 70, 1, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(expected[k][0], v[k].x) << k;
        EXPECT_EQ(expected[k][1], v[k].y) << k;
        EXPECT_EQ(expected[k][2], v[k].u) << k;
        EXPECT_EQ(expected[k][3], v[k].v) << k;
        EXPECT_FLOAT_EQ(0.1f, v[k].rhw);
        EXPECT_EQ(0.0f, v[k].z);
        EXPECT_EQ(0xFF123456u, v[k].colour);
    }
    EXPECT_EQ(0, batch->PendingVertices());

    // The first u, v pair belongs to the left-top corner and the second to the right-bottom. v[0]
    // is left-bottom, so it mixes them: u 0.25 and v 1.0.
    batch->AddRectUV(0, 0, 0.25f, 0.5f, 8, 8, 0.75f, 1.0f, 0xFFFFFFFFu);
    v = ReadScreenVertices(ScreenVB(), 4, 4);
    EXPECT_EQ(0.25f, v[0].u);
    EXPECT_EQ(1.0f, v[0].v);
    EXPECT_EQ(0.75f, v[2].u);
    EXPECT_EQ(0.5f, v[2].v);

    // The third argument is half the side: 50 and 5 give 45 to 55 on both axes.
    batch->AddSquare(50, 50, 5, 0xFF00FF00u);
    v = ReadScreenVertices(ScreenVB(), 8, 4);
    EXPECT_EQ(45.0f, v[0].x);
    EXPECT_EQ(55.0f, v[0].y);
    EXPECT_EQ(55.0f, v[2].x);
    EXPECT_EQ(45.0f, v[2].y);
}

TEST_F(Fake2dTest, SpritesRunClockwiseFromTheTopLeft)
{
    batch->Begin(6);
    // Unlike the rectangle helpers, a sprite joins the open batch and waits for Flush. Its size is
    // also a half side, so 100 and 8 span 92 to 108.
    batch->AddSprite(100, 50, 8, 0xFF0000FFu);
    batch->Flush();
    std::vector<ScreenVertex> v = ReadScreenVertices(ScreenVB(), 0, 4);
    const float expected[4][4] = {{92, 42, 0, 0}, {108, 42, 1, 0}, {108, 58, 1, 1}, {92, 58, 0, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(expected[k][0], v[k].x) << k;
        EXPECT_EQ(expected[k][1], v[k].y) << k;
        EXPECT_EQ(expected[k][2], v[k].u) << k;
        EXPECT_EQ(expected[k][3], v[k].v) << k;
        EXPECT_EQ(0.5f, v[k].rhw);
    }
}

TEST_F(Fake2dTest, WithoutVertexBuffersAFlushEndsAndDrawsNothing)
{
    QuadBatch lone;
    lone.Init(device, nullptr);
    lone.Begin(6);
    // 1200 quads exceed one batch, so the flush inside ReserveQuad meets the missing buffers as
    // well as the explicit one. Both must end and reset the pending count instead of waiting for
    // room.
    for (int i = 0; i < 1200; ++i)
        lone.ReserveQuad();
    lone.Flush();
    EXPECT_TRUE(DrawnPrimitives().empty());
    EXPECT_EQ(0, lone.PendingVertices());
}
