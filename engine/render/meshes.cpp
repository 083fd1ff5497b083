// Mesh building: an indexed triangle list becomes one optimised triangle
// strip through a D3DX mesh that lives only during the call.
#include "d3d8device.h"

#include <string.h>

#include "coreservices.h"
#include "d3dx8.h"
#include "renderutil.h"

// Builds a triangle strip and a matching vertex array from an indexed triangle list.
// BuildStripMesh calls CreateMesh, which checks the input, takes a slot in m_meshes and optimises
// a D3DX mesh there; it then converts that mesh to a strip, copies the results out with CopyOut
// and releases the slot. Errors after the mesh exists go through FailBuild, which also clears the
// outputs handed to it. Slots are counted by reference, and one whose mesh pointer is null is free
// for reuse.
void* D3D8Device::CopyOut(const void* source, size_t bytes)
{
    if (bytes > 0xFFFFFFFFu)
        return nullptr;
    // A request for zero bytes still allocates one, so a null result means failure and never an
    // empty copy.
    void* block = coreServices->Alloc((unsigned)(bytes ? bytes : 1));
    if (block && bytes)
        memcpy(block, source, bytes);
    return block;
}

// Drops one reference and returns the number left, or 0 for an index that names no live mesh. When
// the count runs out, the mesh and the copied arrays are freed and the caller's index becomes -1,
// so releasing through the same variable again does nothing.
int D3D8Device::ReleaseMesh(int* index)
{
    if (!index || *index < 0 || *index >= (int)m_meshes.size() || !m_meshes[(size_t)*index].mesh)
        return 0;
    MeshRecord& record = m_meshes[(size_t)*index];
    int count = --record.refs;
    if (count <= 0) {
        record.mesh->Release();
        record.mesh = nullptr;
        if (record.second)
            record.second->Release();
        record.second = nullptr;
        coreServices->Free(record.vertices);
        coreServices->Free(record.indices);
        record.vertices = nullptr;
        record.indices = nullptr;
        *index = -1;
    }
    return count;
}

void D3D8Device::ReleaseAllMeshes()
{
    for (MeshRecord& record : m_meshes)
        if (record.mesh) {
            // Zeroing the count makes the decrement in ReleaseMesh give -1, so the record is freed
            // however many references were held.
            record.refs = 0;
            int index = (int)(&record - m_meshes.data());
            ReleaseMesh(&index);
        }
    m_meshes.clear();
}

int D3D8Device::CreateMesh(int format, const void* vertices, int vertexCount, const uint16_t* indices,
                           int triangleCount, uint32_t* remap)
{
    DWORD fvf = 0;
    UINT stride = 0;
    VertexFormatToFvf(format, &fvf, &stride);
    if (!vertices || !indices || vertexCount <= 0 || triangleCount <= 0 || !m_device) {
        Log("ERROR: cannot create mesh, error: no device, vertices or triangles");
        return -1;
    }
    for (int t = 0; t < triangleCount; ++t) {
        const uint16_t* i = indices + 3 * (size_t)t;
        // Checked before anything is allocated, because these indices go unchanged into the D3DX
        // mesh. With 100 vertices, 99 is the highest index accepted.
        if (i[0] >= vertexCount || i[1] >= vertexCount || i[2] >= vertexCount) {
            LogF("ERROR: Incoming mesh have index outta vertices in tri # %d: (%u,%u,%u), while maximum vertex "
                 "index is %d",
                 t, i[0], i[1], i[2], vertexCount);
            return -1;
        }
    }
    int index = 0;
    // Reuses the first free slot and never moves live records to other slots, so indices already
    // given out stay valid.
    while (index < (int)m_meshes.size() && m_meshes[(size_t)index].mesh)
        ++index;
    if (index == (int)m_meshes.size())
        m_meshes.emplace_back();
    size_t vertexBytes = (size_t)vertexCount * stride, indexBytes = (size_t)triangleCount * 6;
    // The reference is taken only after emplace_back, since growing the vector can move its
    // records.
    MeshRecord& record = m_meshes[(size_t)index];
    record = MeshRecord();
    record.faces = triangleCount;
    record.indices = (uint16_t*)CopyOut(indices, indexBytes);
    record.vertexCount = vertexCount;
    record.vertices = CopyOut(vertices, vertexBytes);
    record.format = format;
    HRESULT hr =
        D3DXCreateMeshFVF((DWORD)triangleCount, (DWORD)vertexCount, D3DXMESH_MANAGED, fvf, m_device, &record.mesh);
    // Creation may succeed while one of the copies fails; hr then holds no error, so out of memory
    // is reported instead.
    if (FAILED(hr) || !record.mesh || !record.indices || !record.vertices) {
        LogF("ERROR: cannot create mesh, error: %s", HResultName(FAILED(hr) ? hr : E_OUTOFMEMORY));
        // ReleaseMesh ignores a record without a mesh, so in that case the copies have to be freed
        // by hand.
        if (record.mesh)
            ReleaseMesh(&index);
        else {
            coreServices->Free(record.vertices);
            coreServices->Free(record.indices);
            record = MeshRecord();
        }
        return -1;
    }
    BYTE* data = nullptr;
    if (FAILED(hr = record.mesh->LockIndexBuffer(0, &data))) {
        LogF("ERROR: cannot lock ib for mesh, error: %s", HResultName(hr));
        ReleaseMesh(&index);
        return -1;
    }
    memcpy(data, indices, indexBytes);
    record.mesh->UnlockIndexBuffer();
    if (FAILED(hr = record.mesh->LockVertexBuffer(D3DLOCK_NOSYSLOCK, &data))) {
        LogF("ERROR: cannot lock vb for mesh, error: %s", HResultName(hr));
        ReleaseMesh(&index);
        return -1;
    }
    memcpy(data, vertices, vertexBytes);
    record.mesh->UnlockVertexBuffer();
    // Three entries per triangle, one for the neighbour across each edge.
    std::vector<DWORD> adjacency((size_t)triangleCount * 3);
    if (FAILED(hr = record.mesh->GenerateAdjacency(0.0f, adjacency.data()))) {
        LogF("ERROR: cannot generate adj, error: %s", HResultName(hr));
        ReleaseMesh(&index);
        return -1;
    }
    ID3DXBuffer* remapBuffer = nullptr;
    // One adjacency array serves as input and output, as the old order is not needed afterwards.
    // Compacting drops unused vertices and reordering changes their positions, which is why the
    // caller gets a remap.
    hr = record.mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_STRIPREORDER, adjacency.data(),
                                      adjacency.data(), nullptr, &remapBuffer);
    if (FAILED(hr) || !remapBuffer) {
        LogF("ERROR: could not optimize mesh, error: %s", HResultName(FAILED(hr) ? hr : E_FAIL));
        if (remapBuffer)
            remapBuffer->Release();
        ReleaseMesh(&index);
        return -1;
    }
    // The caller's array holds one entry per incoming vertex.
    size_t remapBytes = remapBuffer->GetBufferSize();
    if (remapBytes > (size_t)vertexCount * 4)
        remapBytes = (size_t)vertexCount * 4;
    memcpy(remap, remapBuffer->GetBufferPointer(), remapBytes);
    remapBuffer->Release();
    return index;
}

// On success the vertices, remap and strip are separate blocks from coreServices that pass to the
// caller. On failure they are null and the counts zero, except when an output pointer is missing:
// then nothing is written.
bool D3D8Device::BuildStripMesh(int format, const void* vertices, int vertexCount, const uint16_t* indices,
                                int triangleCount, int unused, void** outVertices, int* outVertexCount,
                                uint32_t** outRemap, uint16_t** outStrip, int* outStripCount)
{
    if (!outVertices || !outVertexCount || !outRemap || !outStrip || !outStripCount) {
        Log("ERROR: BuildStripMesh: an output is missing");
        return false;
    }
    *outVertices = nullptr;
    *outVertexCount = 0;
    *outStrip = nullptr;
    *outStripCount = 0;
    *outRemap = vertexCount > 0 ? (uint32_t*)coreServices->Alloc((unsigned)vertexCount * 4u) : nullptr;
    if (!*outRemap) {
        Log("ERROR: cannot create mesh, error: no memory for the vertex remap");
        return false;
    }
    int index = CreateMesh(format, vertices, vertexCount, indices, triangleCount, *outRemap);
    if (index < 0) {
        coreServices->Free(*outRemap);
        *outRemap = nullptr;
        return false;
    }
    ID3DXMesh* mesh = m_meshes[(size_t)index].mesh;
    IDirect3DIndexBuffer8* strip = nullptr;
    DWORD stripCount = 0;
    // CreateMesh assigns no attributes to the faces, so they all belong to subset 0 and one strip
    // covers the whole mesh.
    if (FAILED(D3DXConvertMeshSubsetToSingleStrip(mesh, 0, D3DXMESH_MANAGED, &strip, &stripCount)) || !strip) {
        Log("ERROR: cannot convert mesh to single strip");
        return FailBuild(&index, outRemap);
    }
    BYTE* data = nullptr;
    HRESULT hr = strip->Lock(0, 0, &data, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK);
    if (FAILED(hr)) {
        strip->Release();
        LogF("ERROR: cannot lock the strip index buffer, error: %s", HResultName(hr));
        return FailBuild(&index, outRemap);
    }
    *outStrip = (uint16_t*)CopyOut(data, (size_t)stripCount * 2);
    *outStripCount = *outStrip ? (int)stripCount : 0;
    // The strip buffer is released before the copy is checked, so the later error paths have only
    // the mesh and the outputs to clean up.
    strip->Unlock();
    strip->Release();
    IDirect3DVertexBuffer8* vb = nullptr;
    D3DVERTEXBUFFER_DESC desc;
    // Zeroed so that Size is 0, not garbage, if the vertex buffer cannot be obtained.
    memset(&desc, 0, sizeof(desc));
    if (SUCCEEDED(mesh->GetVertexBuffer(&vb)) && vb) {
        vb->GetDesc(&desc);
        vb->Release();
    }
    DWORD fvf = 0;
    UINT stride = 0;
    // The vertex count comes from the optimised buffer, not from the input count: 3200 bytes with
    // a stride of 32 give 100 vertices, even if more were passed in.
    VertexFormatToFvf(format, &fvf, &stride);
    if (!*outStrip) {
        LogF("ERROR: cannot copy the strip indices of the mesh: out of memory (%u indices)", (unsigned)stripCount);
        return FailBuild(&index, outRemap, outStrip, outStripCount);
    }
    hr = mesh->LockVertexBuffer(D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK, &data);
    if (FAILED(hr)) {
        LogF("ERROR: cannot lock vb for mesh, error: %s", HResultName(hr));
        return FailBuild(&index, outRemap, outStrip, outStripCount);
    }
    *outVertices = CopyOut(data, desc.Size);
    *outVertexCount = *outVertices && stride ? (int)(desc.Size / stride) : 0;
    mesh->UnlockVertexBuffer();
    // When this drops the last reference it sets index to -1, so the FailBuild call below frees
    // only the outputs and does not release the mesh twice.
    ReleaseMesh(&index);
    if (!*outVertices) {
        Log("ERROR: cannot copy the mesh vertices: out of memory");
        FailBuild(&index, outRemap, outStrip, outStripCount);
        return false;
    }
    return true;
}

// Releases the mesh, then frees and clears whichever outputs were passed; null ones are skipped,
// so early failures can pass fewer. It returns false so that callers can return its result
// directly.
bool D3D8Device::FailBuild(int* index, uint32_t** remap, uint16_t** strip, int* stripCount)
{
    ReleaseMesh(index);
    if (remap) {
        coreServices->Free(*remap);
        *remap = nullptr;
    }
    if (strip) {
        coreServices->Free(*strip);
        *strip = nullptr;
    }
    if (stripCount)
        *stripCount = 0;
    return false;
}
