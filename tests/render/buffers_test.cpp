// The vertex- and index-buffer managers.
#include "render_fixture.h"

// Checks vertex and index buffers from creation to release by comparing what the device returns
// with the Direct3D calls that a fake records. SetUp clears those calls once the device exists, so
// a test sees only its own. Buffers are reached through small integer handles, and the recorded
// calls show the pool, usage, byte offset, size and flags that were sent. The setup fields script
// refused creations and failed resets, which lead a buffer through loss, recreation and a restore
// that fails.
class BufferTest : public FakeDeviceTest
{
protected:
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        Create();
        fake->ClearCalls();
    }
    // Searches backwards because an unlock is normally recorded after the lock it belongs to. With
    // no lock in the list it returns a static record of zeros, so the reference is valid even
    // then. Read the fields at once, since later calls and ClearCalls change the list it points
    // into.
    const FakeCall& LastLock() const
    {
        for (size_t i = fake->calls.size(); i-- > 0;)
            if (fake->calls[i].name == "LockVB" || fake->calls[i].name == "LockIB")
                return fake->calls[i];
        static FakeCall none{"none", 0, 0, 0};
        return none;
    }
};

TEST_F(BufferTest, VertexFormatsGiveFvfAndStride)
{
    // The strides add up from the parts: 12 bytes for a position or 16 with rhw, 12 for a normal,
    // 4 for diffuse and 8 for a texture pair. Code 6 gives 16 + 4 + 8 = 28; code 8 has a
    // three-part coordinate and gives 12 + 4 + 12 = 28. The out-of-range codes 15 and -3 must give
    // the same result as code 0.
    struct Case
    {
        int code;
        DWORD fvf;
        UINT stride;
    } cases[] = {
        {0, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24},
        {1, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32},
        {6, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28},
        {8, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), 28},
        {10, 0, 8},
        {14, D3DFVF_TEX2, 16},
        {15, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24},
        {-3, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24},
    };
    for (const Case& c : cases) {
        DWORD fvf;
        UINT stride;
        VertexFormatToFvf(c.code, &fvf, &stride);
        EXPECT_EQ(c.fvf, fvf) << c.code;
        EXPECT_EQ(c.stride, stride) << c.code;
    }
}

TEST_F(BufferTest, CreationChoosesPoolAndUsage)
{
    VertexBufferHandle a = -1, b = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&a, 5, 10, VB_DYNAMIC));
    // The size goes out in bytes: 10 vertices of 16 bytes make 160.
    EXPECT_EQ((uint64_t)160, fake->calls.back().a);
    EXPECT_EQ((uint64_t)(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC), fake->calls.back().b);
    // Direct3D 8 does not allow dynamic usage in the managed pool, so a dynamic buffer has to go
    // to the default pool and be recreated around a reset.
    EXPECT_EQ((uint64_t)D3DPOOL_DEFAULT, fake->calls.back().c);
    ASSERT_TRUE(device->CreateVertexBuffer(&b, 5, 10, VB_SOFTWARE_IF_NO_VS));
    EXPECT_EQ((uint64_t)(D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING), fake->calls.back().b);
    EXPECT_EQ((uint64_t)D3DPOOL_MANAGED, fake->calls.back().c);
    EXPECT_EQ(0, a);
    EXPECT_EQ(1, b);
    // Starting from 7 rather than -1 proves that a failed creation overwrites the handle.
    VertexBufferHandle bad = 7;
    EXPECT_FALSE(device->CreateVertexBuffer(&bad, 5, 0, 0));
    EXPECT_EQ(-1, bad);
    setup.failBufferCreation = true;
    bad = 7;
    EXPECT_FALSE(device->CreateVertexBuffer(&bad, 5, 10, 0));
    EXPECT_EQ(-1, bad);
    IndexBufferHandle ib = 7;
    EXPECT_FALSE(device->CreateIndexBuffer(&ib, 10, false));
    EXPECT_EQ(-1, ib);
    device->ReleaseVertexBuffer(&a);
    device->ReleaseVertexBuffer(&b);
}

TEST_F(BufferTest, AppendingLocksWrapWithDiscard)
{
    VertexBufferHandle vb = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&vb, 5, 10, VB_DYNAMIC));
    // One less than the ten vertices created, because an append that would reach the end wraps
    // instead of filling the last place.
    EXPECT_EQ(9, device->GetVertexCapacity(&vb));
    EXPECT_EQ(9, device->GetFreeVertexCount(&vb));
    struct Step
    {
        int count;
        int first;
        DWORD flags;
        int freeAfter;
    } steps[] = {
        {4, 0, D3DLOCK_DISCARD, 5}, {3, 4, D3DLOCK_NOOVERWRITE, 2},
        {3, 0, D3DLOCK_DISCARD, 9},  // 7 + 3 reaches 10: wraps, cursor back to 0
        {2, 0, D3DLOCK_DISCARD, 7}, {2, 2, D3DLOCK_NOOVERWRITE, 5},
    };
    device->ResetStats();
    for (const Step& s : steps) {
        int first = -1;
        ASSERT_NE(nullptr, device->LockVertexBufferAppend(&vb, s.count, &first));
        device->UnlockVertexBuffer(&vb);
        EXPECT_EQ(s.first, first);
        // The lock takes bytes, not vertices: the second step, 3 vertices from vertex 4, locks 48
        // bytes at offset 64.
        EXPECT_EQ((uint64_t)(s.first * 16), LastLock().a);
        EXPECT_EQ((uint64_t)(s.count * 16), LastLock().b);
        EXPECT_EQ((uint64_t)(s.flags | D3DLOCK_NOSYSLOCK), LastLock().c);
        EXPECT_EQ(s.freeAfter, device->GetFreeVertexCount(&vb));
    }
    int vbLocks = 0, ibLocks = 0, discards = 0;
    device->GetLockStats(&vbLocks, &ibLocks, &discards);
    EXPECT_EQ(5, vbLocks);
    EXPECT_EQ(0, ibLocks);
    // Steps one, three and four discard. The wrap in step three leaves the cursor at 0, so the
    // append after it starts at 0 and discards as well.
    EXPECT_EQ(3, discards);
    device->ReleaseVertexBuffer(&vb);
}

TEST_F(BufferTest, LockFlagsAndRanges)
{
    VertexBufferHandle managed = -1, dynamic = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&managed, 2, 10, 0));
    ASSERT_TRUE(device->CreateVertexBuffer(&dynamic, 2, 10, VB_DYNAMIC));
    // The stride is 12 bytes, so 2 vertices from vertex 3 become 24 bytes at offset 36. A count of
    // 0 locks the whole buffer and ignores the first vertex. Managed buffers drop the discard and
    // no-overwrite flags, while a dynamic buffer locked without flags gets a discard. The last
    // case must be refused although the sum of its two numbers does not fit in an int.
    struct Case
    {
        VertexBufferHandle* vb;
        int count, first;
        unsigned flags;
        bool ok;
        uint64_t offset, size, sentFlags;
    } cases[] = {
        {&managed, 0, 5, LOCK_DISCARD, true, 0, 0, D3DLOCK_NOSYSLOCK},
        {&managed, 2, 3, LOCK_NOOVERWRITE | LOCK_READONLY, true, 36, 24, D3DLOCK_NOSYSLOCK | D3DLOCK_READONLY},
        {&dynamic, 0, 0, 0, true, 0, 0, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK},
        {&dynamic, 10, 0, LOCK_NOOVERWRITE, true, 0, 120, D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK},
        {&dynamic, 5, 6, LOCK_NOOVERWRITE, false, 0, 0, 0},   // past the end
        {&dynamic, 1, -1, LOCK_NOOVERWRITE, false, 0, 0, 0},  // before the start
        {&dynamic, -2, 1, LOCK_NOOVERWRITE, false, 0, 0, 0},
        {&dynamic, 0x7FFFFFFF, 0x7FFFFFFF, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        fake->ClearCalls();
        void* p = device->LockVertexBuffer(c.vb, c.count, c.first, c.flags);
        EXPECT_EQ(c.ok, p != nullptr) << c.count << " " << c.first;
        if (!c.ok) {
            // A bad range has to be turned away before Direct3D sees it.
            EXPECT_EQ(0, fake->Count("LockVB"));
            continue;
        }
        device->UnlockVertexBuffer(c.vb);
        EXPECT_EQ(c.offset, LastLock().a);
        EXPECT_EQ(c.size, LastLock().b);
        EXPECT_EQ(c.sentFlags, LastLock().c);
    }
    device->ReleaseVertexBuffer(&managed);
    device->ReleaseVertexBuffer(&dynamic);
}

TEST_F(BufferTest, ReleaseAndReuseOfRecords)
{
    VertexBufferHandle a = -1, b = -1, c = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&a, 0, 4, 0));
    ASSERT_TRUE(device->CreateVertexBuffer(&b, 0, 4, 0));
    EXPECT_EQ(2, device->AddRefVertexBuffer(&a));
    EXPECT_EQ(1, device->ReleaseVertexBuffer(&a));
    // The handle keeps its value while a reference remains; the release that brings the count to 0
    // sets it to -1.
    EXPECT_EQ(0, a);
    EXPECT_EQ(0, device->ReleaseVertexBuffer(&a));
    EXPECT_EQ(-1, a);
    EXPECT_EQ(0, device->ReleaseVertexBuffer(&a));
    // A copied handle is not reset with the original, so it still holds the freed number 0 and
    // must be refused while that record is empty.
    VertexBufferHandle stale = 0;
    EXPECT_EQ(0, device->ReleaseVertexBuffer(&stale));
    EXPECT_EQ(nullptr, device->LockVertexBuffer(&stale, 0, 0, 0));
    EXPECT_EQ(0, device->GetVertexCapacity(&stale));
    ASSERT_TRUE(device->CreateVertexBuffer(&c, 0, 4, 0));
    EXPECT_EQ(0, c);  // the freed record is reused
    VertexBufferHandle outside = 99;
    EXPECT_EQ(0, device->AddRefVertexBuffer(&outside));
    device->ReleaseVertexBuffer(&b);
    device->ReleaseVertexBuffer(&c);
}

TEST_F(BufferTest, ReleasingABoundBufferUnbindsIt)
{
    VertexBufferHandle vb = -1;
    IndexBufferHandle ib = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&vb, 0, 4, 0));
    ASSERT_TRUE(device->CreateIndexBuffer(&ib, 6, false));
    device->SetVertexBuffer(&vb);
    device->SetIndices(&ib, 0);
    Draw();
    fake->ClearCalls();
    device->ReleaseVertexBuffer(&vb);
    device->ReleaseIndexBuffer(&ib);
    EXPECT_EQ(1, fake->Count("SetStreamSource"));
    // The release must send a null buffer to the stream, as the first call it makes, because Draw
    // had already bound the buffer on the device.
    EXPECT_EQ(0u, fake->calls[0].b);
    EXPECT_EQ(1, fake->Count("SetIndices"));
    EXPECT_EQ(nullptr, device->Cache().streamSent[0]);
    EXPECT_EQ(nullptr, device->Cache().indicesPending);
}

TEST_F(BufferTest, IndexAppendReportsRestarts)
{
    IndexBufferHandle ib = -1;
    ASSERT_TRUE(device->CreateIndexBuffer(&ib, 12, true));
    // Capacity is 12 indices: 6 and then 3 bring the cursor to 9, and 9 + 3 reaches 12, so the
    // third append restarts at 0. The cursor stays at 0 after that wrap, so the fourth restarts
    // too.
    struct Step
    {
        int count, first, restarted;
    } steps[] = {{6, 0, 1}, {3, 6, 0}, {3, 0, 1}, {4, 0, 1}};
    for (const Step& s : steps) {
        int first = -1, restarted = -1;
        ASSERT_NE(nullptr, device->LockIndexBufferAppend(&ib, s.count, &first, &restarted));
        device->UnlockIndexBuffer(&ib);
        EXPECT_EQ(s.first, first);
        EXPECT_EQ(s.restarted, restarted);
        EXPECT_EQ((uint64_t)(s.first * 2), LastLock().a);
    }
    EXPECT_EQ(nullptr, device->LockIndexBufferAppend(&ib, 13, nullptr, nullptr));
    int ibLocks = 0;
    device->GetLockStats(nullptr, &ibLocks, nullptr);
    // The four steps and the refused request for 13 indices make five, so a refused append is
    // counted.
    EXPECT_EQ(5, ibLocks);
    EXPECT_EQ(0, device->ReleaseIndexBuffer(&ib));
}

TEST_F(BufferTest, ARecordReleasedForAResetIsNotHandedOut)
{
    VertexBufferHandle dynamic = -1, managed = -1, fresh = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&dynamic, 0, 8, VB_DYNAMIC));
    ASSERT_TRUE(device->CreateVertexBuffer(&managed, 0, 8, 0));
    setup.cooperativeLevel = D3DERR_DEVICENOTRESET;
    // Scripts a single result: the first Reset fails and the next one succeeds.
    setup.resetResults = {D3DERR_DEVICELOST};
    EXPECT_FALSE(device->CheckDevice());
    EXPECT_EQ(nullptr, device->LockVertexBuffer(&dynamic, 0, 0, 0));
    EXPECT_NE(nullptr, device->LockVertexBuffer(&managed, 0, 0, 0));
    device->UnlockVertexBuffer(&managed);
    ASSERT_TRUE(device->CreateVertexBuffer(&fresh, 0, 8, VB_DYNAMIC));
    // Record 0 looks empty after the failed reset but is waiting for its buffer to be recreated,
    // so the new buffer must take record 2.
    EXPECT_EQ(2, fresh);
    // fresh is a default-pool buffer made between the failed attempt and the
    // retry: the fake, like Direct3D, refuses Reset while it exists, so the
    // retry releases it too and recreates it afterwards.
    fake->ClearCalls();
    EXPECT_TRUE(device->CheckDevice());
    EXPECT_EQ(1, fake->Count("Reset"));
    EXPECT_EQ(2, fake->Count("CreateVertexBuffer"));
    EXPECT_NE(nullptr, device->LockVertexBuffer(&dynamic, 0, 0, 0));
    device->UnlockVertexBuffer(&dynamic);
    EXPECT_NE(nullptr, device->LockVertexBuffer(&fresh, 0, 0, 0));
    device->UnlockVertexBuffer(&fresh);
    device->ReleaseVertexBuffer(&dynamic);
    device->ReleaseVertexBuffer(&managed);
    device->ReleaseVertexBuffer(&fresh);
}

TEST_F(BufferTest, AFailedRestoreLeavesADeadRecordUntilItsHolderLetsGo)
{
    VertexBufferHandle dynamic = -1, other = -1;
    IndexBufferHandle ib = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&dynamic, 0, 8, VB_DYNAMIC));
    ASSERT_TRUE(device->CreateIndexBuffer(&ib, 8, true));
    setup.failBufferCreation = true;
    setup.cooperativeLevel = D3DERR_DEVICENOTRESET;
    // The device itself is usable again, so the check succeeds even though neither buffer could be
    // recreated.
    EXPECT_TRUE(device->CheckDevice());
    EXPECT_EQ(1, CountLog("VBMan failed to restore 1 vbs"));
    EXPECT_EQ(1, CountLog("IBMan failed to restore 1 ibs"));
    EXPECT_EQ(nullptr, device->LockVertexBuffer(&dynamic, 0, 0, 0));
    EXPECT_EQ(0, device->GetFreeVertexCount(&dynamic));
    setup.failBufferCreation = false;
    ASSERT_TRUE(device->CreateVertexBuffer(&other, 0, 8, 0));
    EXPECT_EQ(1, other);  // the dead record 0 still belongs to its holder
    EXPECT_EQ(0, device->ReleaseVertexBuffer(&dynamic));
    EXPECT_EQ(-1, dynamic);
    EXPECT_EQ(0, device->ReleaseIndexBuffer(&ib));
    ASSERT_TRUE(device->CreateVertexBuffer(&dynamic, 0, 8, 0));
    // Once the holder has released the dead record, its number may be given out again.
    EXPECT_EQ(0, dynamic);
    device->ReleaseVertexBuffer(&dynamic);
    device->ReleaseVertexBuffer(&other);
}
