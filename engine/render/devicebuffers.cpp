// The device operations of the vertex- and index-buffer managers.
#include "d3d8device.h"

// Turns requests for vertex and index buffers into calls on m_vertexBuffers and m_indexBuffers,
// adding the argument checks and the Direct3D 8 usage flags. Creation writes -1 to the caller's
// handle before the size checks, so a refused request leaves a negative handle. Binding looks up
// the record behind the handle and passes its buffer to m_cache as deferred state instead of
// calling the device here. Locks of both kinds report into the shared m_lockStats.
bool D3D8Device::CreateIndexBuffer(IndexBufferHandle* out, int count, bool dynamic)
{
    if (!out)
        return false;
    *out = -1;
    if (count <= 0 || (uint64_t)count * 2 > 0xFFFFFFFFu)
        return false;
    // Direct3D 8 does not accept dynamic usage in the managed pool, so the usage and the pool in
    // the next call must change together.
    DWORD usage = dynamic ? (D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY) : D3DUSAGE_WRITEONLY;
    *out = m_indexBuffers.Create(m_device, (UINT)count * 2, usage, dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, 0, 2);
    return *out >= 0;
}

void D3D8Device::SetIndices(IndexBufferHandle* buffer, int baseVertex)
{
    BufferRecord* r = m_indexBuffers.Get(buffer);
    if (r)
        m_cache.DeferIndices(r->ib, (UINT)baseVertex);
}

void* D3D8Device::LockIndexBuffer(IndexBufferHandle* buffer, int count, int first, unsigned flags)
{
    return m_indexBuffers.Lock(buffer, count, first, flags, &m_lockStats);
}

void* D3D8Device::LockIndexBufferAppend(IndexBufferHandle* buffer, int count, int* first, int* restarted)
{
    return m_indexBuffers.LockAppend(buffer, count, first, restarted, &m_lockStats);
}

void D3D8Device::UnlockIndexBuffer(IndexBufferHandle* buffer) { m_indexBuffers.Unlock(buffer); }

int D3D8Device::ReleaseIndexBuffer(IndexBufferHandle* buffer)
{
    return m_indexBuffers.Release(buffer, m_device, &m_cache);
}

int D3D8Device::AddRefIndexBuffer(IndexBufferHandle* buffer) { return m_indexBuffers.AddRef(buffer); }

bool D3D8Device::CreateVertexBuffer(VertexBufferHandle* out, int format, int count, unsigned flags)
{
    if (!out)
        return false;
    *out = -1;
    DWORD fvf = 0;
    UINT stride = 0;
    VertexFormatToFvf(format, &fvf, &stride);
    // The product is taken in 64 bits because the size parameter has 32: 200,000,000 vertices of
    // 32 bytes are 6,400,000,000 bytes, which would wrap to 2,105,032,704 and pass.
    if (count <= 0 || (uint64_t)count * stride > 0xFFFFFFFFu)
        return false;
    DWORD usage = D3DUSAGE_WRITEONLY;
    D3DPOOL pool = D3DPOOL_MANAGED;
    if (flags & VB_DYNAMIC) {
        usage |= D3DUSAGE_DYNAMIC;
        pool = D3DPOOL_DEFAULT;
    }
    // The low 16 bits hold the shader version's major and minor numbers, so zero means the
    // hardware has no vertex shaders.
    if ((flags & VB_SOFTWARE_IF_NO_VS) && (m_caps.VertexShaderVersion & 0xFFFF) == 0)
        usage |= D3DUSAGE_SOFTWAREPROCESSING;
    *out = m_vertexBuffers.Create(m_device, (UINT)count * stride, usage, pool, fvf, stride);
    return *out >= 0;
}

void D3D8Device::SetVertexBuffer(VertexBufferHandle* buffer) { SetStreamSource(0, buffer); }

void D3D8Device::SetStreamSource(int stream, VertexBufferHandle* buffer)
{
    BufferRecord* r = m_vertexBuffers.Get(buffer);
    if (!r || stream < 0 || stream >= STREAM_COUNT)
        return;
    // Direct3D 8 takes an FVF code in place of a shader handle. This happens for every stream, so
    // the buffer bound last decides the vertex format.
    m_cache.DeferVertexShader(r->fvf);
    m_cache.DeferStreamSource(stream, r->vb, r->stride);
}

int D3D8Device::ReservedVertexOp1(int a, int b) { return -1; }

void D3D8Device::ReservedVertexOp2() {}

void* D3D8Device::LockVertexBuffer(VertexBufferHandle* buffer, int count, int first, unsigned flags)
{
    return m_vertexBuffers.Lock(buffer, count, first, flags, &m_lockStats);
}

void* D3D8Device::LockVertexBufferAppend(VertexBufferHandle* buffer, int count, int* first)
{
    return m_vertexBuffers.LockAppend(buffer, count, first, nullptr, &m_lockStats);
}

int D3D8Device::GetFreeVertexCount(VertexBufferHandle* buffer) { return m_vertexBuffers.FreeCount(buffer); }

int D3D8Device::GetVertexCapacity(VertexBufferHandle* buffer) { return m_vertexBuffers.Capacity(buffer); }

void D3D8Device::UnlockVertexBuffer(VertexBufferHandle* buffer) { m_vertexBuffers.Unlock(buffer); }

int D3D8Device::AddRefVertexBuffer(VertexBufferHandle* buffer) { return m_vertexBuffers.AddRef(buffer); }

int D3D8Device::ReleaseVertexBuffer(VertexBufferHandle* buffer)
{
    return m_vertexBuffers.Release(buffer, m_device, &m_cache);
}
