// The vertex- and index-buffer managers.
#include "buffers.h"

#include <string.h>

#include "statecache.h"
#include "stringkvx.h"

void VertexFormatToFvf(int code, DWORD* fvf, UINT* stride)
{
    struct Layout
    {
        DWORD fvf;
        UINT stride;
    };
    // The position in the table is the format code, so inserting a row would shift the codes after
    // it. The stride is the sum of the parts: position 12, normal 12 and one texture coordinate
    // pair 8 make 32.
    static const Layout layouts[15] = {
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32},
        {D3DFVF_XYZ, 12},
        {D3DFVF_XYZ | D3DFVF_NORMAL, 24},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE, 28},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE, 16},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, 36},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), 28},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2, 32},
        {0, 8},
        {D3DFVF_XYZ, 12},
        {D3DFVF_DIFFUSE, 4},
        {D3DFVF_TEX1, 8},
        {D3DFVF_TEX2, 16},
    };
    const Layout& l = (code >= 0 && code < 15) ? layouts[code] : layouts[0];
    *fvf = l.fvf;
    *stride = l.stride;
}

// Returns null for buffers released for a reset or not restored, so locking them fails cleanly.
// The pointer goes stale when Create grows m_records.
BufferRecord* BufferManager::Get(const int* handle)
{
    if (!handle || *handle < 0 || *handle >= (int)m_records.size())
        return nullptr;
    BufferRecord& r = m_records[*handle];
    return r.state == BUFFER_IN_USE ? &r : nullptr;
}

// Shared by Create and Restore, so a restored buffer gets the same size, usage, format and pool as
// before.
HRESULT BufferManager::CreateBuffer(IDirect3DDevice8* device, BufferRecord& r)
{
    r.vb = nullptr;
    r.ib = nullptr;
    if (!device)
        return D3DERR_INVALIDCALL;
    if (m_isIndex)
        return device->CreateIndexBuffer(r.size, r.usage, D3DFMT_INDEX16, r.pool, &r.ib);
    return device->CreateVertexBuffer(r.size, r.usage, r.fvf, r.pool, &r.vb);
}

int BufferManager::Create(IDirect3DDevice8* device, UINT size, DWORD usage, D3DPOOL pool, DWORD fvf, UINT stride)
{
    if (size == 0 || stride == 0)
        return -1;
    int index = -1;
    // A handle is an index into m_records, so freed slots are reused rather than erased, which
    // would shift the other handles.
    for (int i = 0; i < (int)m_records.size(); ++i)
        if (m_records[i].state == BUFFER_FREE) {
            index = i;
            break;
        }
    // Built in a local record, so a failed creation leaves the table untouched.
    BufferRecord r;
    memset(&r, 0, sizeof(r));
    r.usage = usage;
    r.pool = pool;
    r.size = size;
    r.fvf = fvf;
    r.stride = stride;
    if (FAILED(CreateBuffer(device, r)) || (!r.vb && !r.ib))
        return -1;
    r.state = BUFFER_IN_USE;
    r.refCount = 1;
    if (index < 0) {
        m_records.push_back(r);
        return (int)m_records.size() - 1;
    }
    m_records[index] = r;
    return index;
}

// count and first are in elements, not bytes, and stats must not be null.
void* BufferManager::Lock(const int* handle, int count, int first, DWORD flags, LockStats* stats)
{
    BufferRecord* r = Get(handle);
    if (!r)
        return nullptr;
    if (m_isIndex)
        ++stats->ibLocks;
    else
        ++stats->vbLocks;
    // Direct3D allows discard and no-overwrite only on dynamic buffers, which cannot be in the
    // managed pool.
    if (r->pool == D3DPOOL_MANAGED)
        flags &= ~(DWORD)(D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE);
    else if (flags == 0)
        flags = D3DLOCK_DISCARD;
    flags |= D3DLOCK_NOSYSLOCK;
    // Direct3D takes offset 0 with size 0 as a lock of the whole buffer.
    if (count == 0)
        first = 0;
    // Computed in 64 bits so that large values cannot wrap past the range check. With stride 32
    // and size 3200, first 90 and count 20 need 3520 bytes and are refused.
    uint64_t offset = (uint64_t)(int64_t)first * r->stride;
    uint64_t bytes = (uint64_t)(int64_t)count * r->stride;
    if (first < 0 || count < 0 || offset + bytes > r->size)
        return nullptr;
    if (!m_isIndex && (flags & D3DLOCK_DISCARD))
        ++stats->vbDiscards;
    BYTE* data = nullptr;
    HRESULT hr = m_isIndex ? r->ib->Lock((UINT)offset, (UINT)bytes, &data, flags)
                           : r->vb->Lock((UINT)offset, (UINT)bytes, &data, flags);
    if (FAILED(hr))
        return nullptr;
    r->locked = true;
    return data;
}

void* BufferManager::LockAppend(const int* handle, int count, int* first, int* restarted, LockStats* stats)
{
    BufferRecord* r = Get(handle);
    if (!r || count < 0)
        return nullptr;
    int capacity = (int)(r->size / r->stride);
    int start = r->cursor;
    int64_t end = (int64_t)r->cursor + count;
    r->cursor = (int)end;
    // Reaching the exact end also restarts: with room for 100 and the cursor at 80, 19 elements
    // fit but 20 go to the start.
    if (end >= capacity) {
        start = 0;
        r->cursor = 0;
    }
    if (first)
        *first = start;
    if (restarted)
        *restarted = start == 0 ? 1 : 0;
    // Past the start, the lock promises not to touch data already handed out, so the driver need
    // not wait for it. At the start, the old contents are discarded instead.
    return Lock(handle, count, start, start != 0 ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD, stats);
}

void BufferManager::Unlock(const int* handle)
{
    BufferRecord* r = Get(handle);
    if (!r)
        return;
    if (m_isIndex)
        r->ib->Unlock();
    else
        r->vb->Unlock();
    r->locked = false;
}

int BufferManager::AddRef(const int* handle)
{
    BufferRecord* r = Get(handle);
    return r ? ++r->refCount : 0;
}

// Leaves r.state to the caller. The cache is told while the pointer is still valid, before the
// reference is dropped.
void BufferManager::ReleaseBuffer(BufferRecord& r, IDirect3DDevice8* device, StateCache* cache)
{
    if (r.vb) {
        if (cache)
            cache->ForgetVertexBuffer(device, r.vb);
        r.vb->Release();
        r.vb = nullptr;
    }
    if (r.ib) {
        if (cache)
            cache->ForgetIndexBuffer(device, r.ib);
        r.ib->Release();
        r.ib = nullptr;
    }
    r.locked = false;
}

int BufferManager::Release(int* handle, IDirect3DDevice8* device, StateCache* cache)
{
    // Get is not used here, because it would refuse buffers lost in a reset, and their owners must
    // still be able to free the slot.
    if (!handle || *handle < 0 || *handle >= (int)m_records.size())
        return 0;
    BufferRecord& r = m_records[*handle];
    if (r.state == BUFFER_FREE)
        return 0;
    int count = --r.refCount;
    // Only the last release resets the caller's handle; until then it stays usable.
    if (count <= 0) {
        ReleaseBuffer(r, device, cache);
        r.state = BUFFER_FREE;
        r.refCount = 0;
        *handle = -1;
    }
    return count;
}

// One less than the elements that fit, matching LockAppend, which restarts when an append reaches
// the end.
int BufferManager::Capacity(const int* handle)
{
    BufferRecord* r = Get(handle);
    return r ? (int)(r->size / r->stride) - 1 : 0;
}

int BufferManager::FreeCount(const int* handle)
{
    BufferRecord* r = Get(handle);
    return r ? (int)(r->size / r->stride) - r->cursor - 1 : 0;
}

// Direct3D needs default-pool resources released before a device reset, while managed ones survive
// it. Handles and reference counts stay, so Restore can refill the same slots; the contents are
// lost and owners must write them again.
void BufferManager::OnLost(IDirect3DDevice8* device, StateCache* cache, bool all)
{
    for (BufferRecord& r : m_records)
        if (r.state == BUFFER_IN_USE && (all || r.pool == D3DPOOL_DEFAULT)) {
            ReleaseBuffer(r, device, cache);
            r.state = BUFFER_RELEASED_FOR_RESET;
        }
}

void BufferManager::Restore(IDirect3DDevice8* device, LogCallback log)
{
    int failures = 0;
    for (BufferRecord& r : m_records) {
        if (r.state != BUFFER_RELEASED_FOR_RESET)
            continue;
        if (SUCCEEDED(CreateBuffer(device, r)) && (r.vb || r.ib))
            r.state = BUFFER_IN_USE;
        else {
            // A dead record keeps its slot until its owner releases it.
            r.state = BUFFER_DEAD;
            ++failures;
        }
    }
    if (failures && log)
        log(String::format(m_isIndex ? "IBMan failed to restore %d ibs" : "VBMan failed to restore %d vbs", failures));
}

void BufferManager::Clear()
{
    for (BufferRecord& r : m_records)
        ReleaseBuffer(r, nullptr, nullptr);
    // Handles still held elsewhere are now out of range, so Get returns null for them until new
    // buffers take those indices.
    m_records.clear();
}
