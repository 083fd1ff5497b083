/*
 * SetUp builds a render device on the fake Direct3D, then the quad buffers and the batch that
 * draws through both. Tests draw and then read the fake's recorded calls, which the helpers here
 * turn into primitive counts, lock ranges and vertices. TearDown undoes the set-up and checks that
 * no fake object is left alive.
 */
#include "render2d_fixture.h"

#include "enginecore.h"

std::vector<std::string> render2dLog;

void RecordRender2dLog(const String& line) { render2dLog.push_back(line.text()); }

void Fake2dTest::SetUp()
{
    render2dLog.clear();
    setup.caps.MaxActiveLights = 8;
    setup.caps.AlphaCmpCaps = D3DPCMPCAPS_GREATEREQUAL;
    // The caps are filled in and the fake installed before the device is created and initialised.
    InstallFakeD3D8(&setup);
    device = CreateRenderDevice();
    ASSERT_TRUE(device->Init(RecordRender2dLog, &engineCore));
    ASSERT_TRUE(device->CreateDevice());
    fake = LastFakeD3D8()->lastDevice;
    ASSERT_NE(nullptr, fake);
    previousTimer = coreServices->m_timer;
    timer.m_frameCount = 0;
    coreServices->m_timer = &timer;
    ASSERT_TRUE(buffers.Create(device));
    batch.reset(new QuadBatch);
    batch->Init(device, &buffers);
    // Drops the calls made by the set-up itself, so a test sees only its own.
    fake->ClearCalls();
}

void Fake2dTest::TearDown()
{
    batch.reset();
    if (device) {
        buffers.Release(device);
        device->Release();
    }
    device = nullptr;
    coreServices->m_timer = previousTimer;
    InstallFakeD3D8(nullptr);
    EXPECT_EQ(0, fakeLiveBuffers);
    EXPECT_EQ(0, fakeLiveDevices);
}

std::vector<uint64_t> Fake2dTest::DrawnPrimitives() const
{
    std::vector<uint64_t> out;
    for (const FakeCall& c : fake->calls)
        if (c.name == "DrawIndexedPrimitive")
            out.push_back(c.c);
    return out;
}

std::vector<Fake2dTest::Lock> Fake2dTest::VertexLocks(int stride) const
{
    std::vector<Lock> out;
    // Recorded offsets and sizes are in bytes: with stride 28, offset 56 and size 112 give first
    // 2, count 4.
    for (const FakeCall& c : fake->calls)
        if (c.name == "LockVB")
            out.push_back(Lock{c.a / stride, c.b / stride, c.c & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE)});
    return out;
}

std::vector<ScreenVertex> Fake2dTest::ReadScreenVertices(VertexBufferHandle* vb, int first, int count)
{
    std::vector<ScreenVertex> out(count);
    void* data = device->LockVertexBuffer(vb, count, first, LOCK_READONLY);
    if (!data) {
        ADD_FAILURE() << "vertex buffer lock failed";
        return out;
    }
    memcpy(out.data(), data, sizeof(ScreenVertex) * count);
    device->UnlockVertexBuffer(vb);
    return out;
}

std::vector<ScreenVertex> Fake2dTest::AllLockedVertices()
{
    std::vector<ScreenVertex> out;
    // Works on a copy, because reading the vertices back locks the buffer again and can add to the
    // fake's call list during the loop.
    std::vector<FakeCall> calls = fake->calls;
    for (const FakeCall& c : calls) {
        if (c.name != "LockVB")
            continue;
        std::vector<ScreenVertex> v = ReadScreenVertices(ScreenVB(), (int)(c.a / 28), (int)(c.b / 28));
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}
