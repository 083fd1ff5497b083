// ID3DXMesh over two Direct3D buffers of the device, ID3DXBuffer, and the
// single-strip conversion.
#include "d3dxlocal.h"
#include "meshalgo.h"

#include <string.h>

namespace {

// The reference count of a D3DX object: it starts at 1 and the last
// Release deletes the object as its own class Self.
template <typename Interface, typename Self>
class Counted : public Interface
{
public:
    // The count is per object and unrelated to the counts of any Direct3D buffers the object
    // holds; those are taken and dropped by the derived class.
    ULONG WINAPI AddRef() override { return ++m_refs; }
    ULONG WINAPI Release() override
    {
        // The new count is kept in a local because m_refs no longer exists once the delete below
        // has run.
        ULONG r = --m_refs;
        // The cast to Self matters: the interfaces' destructors are protected, so the object can
        // only be deleted as its own class.
        if (r == 0)
            delete static_cast<Self*>(this);
        return r;
    }

private:
    ULONG m_refs = 1;
};

// A byte block of fixed size. The vector is sized once in the constructor and zero-filled, so the
// pointer from GetBufferPointer stays the same until the last Release.
class Buffer : public Counted<ID3DXBuffer, Buffer>
{
public:
    explicit Buffer(DWORD size) : m_bytes(size) {}
    void* WINAPI GetBufferPointer() override { return m_bytes.data(); }
    DWORD WINAPI GetBufferSize() override { return (DWORD)m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

// Bytes per vertex, added up from the position type, the optional fields and the texture
// coordinate sets. XYZ with a normal and one default set gives 12 + 12 + 8 = 32. A result of 0
// means no known position type, which D3DXCreateMeshFVF refuses.
UINT FvfStride(DWORD fvf)
{
    UINT size = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    // From here on the position carries blend weights, 4 bytes each after the 12 of x, y and z:
    // four weights give 12 + 16 = 28.
    case D3DFVF_XYZB1: size = 16; break;
    case D3DFVF_XYZB2: size = 20; break;
    case D3DFVF_XYZB3: size = 24; break;
    case D3DFVF_XYZB4: size = 28; break;
    case D3DFVF_XYZB5: size = 32; break;
    default: return 0;
    }
    if (fvf & D3DFVF_NORMAL)
        size += 12;
    if (fvf & D3DFVF_PSIZE)
        size += 4;
    if (fvf & D3DFVF_DIFFUSE)
        size += 4;
    if (fvf & D3DFVF_SPECULAR)
        size += 4;
    UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // Each set has a two-bit size code from bit 16 upwards. The bound of 8 keeps the shift below
    // 32: a ninth set would ask for bit 32, past the end of the DWORD.
    for (UINT i = 0; i < sets && i < 8; ++i) {
        // The codes do not run in order of size: 0 is the usual two floats, 1 is three, 2 is four
        // and 3 is a single float.
        static const UINT floats[4] = {2, 3, 4, 1};
        size += 4 * floats[(fvf >> (16 + 2 * i)) & 3];
    }
    return size;
}

// Managed wins when both pool flags are set; with neither, the buffer goes to the default pool.
// IndexPool follows the same rule for its own pair of flags.
D3DPOOL VertexPool(DWORD options)
{
    if (options & D3DXMESH_VB_MANAGED)
        return D3DPOOL_MANAGED;
    return (options & D3DXMESH_VB_SYSTEMMEM) ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT;
}

D3DPOOL IndexPool(DWORD options)
{
    if (options & D3DXMESH_IB_MANAGED)
        return D3DPOOL_MANAGED;
    return (options & D3DXMESH_IB_SYSTEMMEM) ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT;
}

// Writes indices into ib as 32-bit or little-endian 16-bit entries; who
// names the caller in the one failure line.
HRESULT FillIndexBuffer(IDirect3DIndexBuffer8* ib, const std::vector<uint32_t>& indices, bool wide, const char* who)
{
    BYTE* data = nullptr;
    HRESULT hr = ib->Lock(0, 0, &data, 0);
    if (FAILED(hr))
        return FailDetail(hr, "%s: cannot lock the index buffer", who);
    for (size_t i = 0; i < indices.size(); ++i) {
        if (wide)
            memcpy(data + 4 * i, &indices[i], 4);
        else {
            // Low byte first, so index 0x1234 is stored as 0x34, 0x12.
            data[2 * i] = (BYTE)indices[i];
            data[2 * i + 1] = (BYTE)(indices[i] >> 8);
        }
    }
    ib->Unlock();
    return D3D_OK;
}

// Holds one reference to the device and one to each buffer. Construction cannot report failure, so
// the buffers are made by Create, which must succeed before any other method but Release is used.
class Mesh : public Counted<ID3DXMesh, Mesh>
{
public:
    Mesh(IDirect3DDevice8* device, DWORD faces, DWORD vertices, DWORD options, DWORD fvf, UINT stride)
        : m_device(device), m_faces(faces), m_vertices(vertices), m_options(options), m_fvf(fvf), m_stride(stride)
    {
        // Taken in the constructor so that the destructor's Release of the device balances even
        // when Create fails.
        m_device->AddRef();
    }
    HRESULT Create()
    {
        // Neither this product nor the index size below can overflow, because D3DXCreateMeshFVF
        // has bounded faces, vertices and stride beforehand.
        HRESULT hr = m_device->CreateVertexBuffer(m_vertices * m_stride, 0, m_fvf, VertexPool(m_options), &m_vb);
        if (FAILED(hr))
            return FailDetail(hr, "mesh: cannot create the vertex buffer");
        hr = m_device->CreateIndexBuffer(m_faces * 3 * IndexBytes(), 0, Is32() ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                         IndexPool(m_options), &m_ib);
        if (FAILED(hr))
            return FailDetail(hr, "mesh: cannot create the index buffer");
        return D3D_OK;
    }

    DWORD WINAPI GetNumFaces() override { return m_faces; }
    DWORD WINAPI GetNumVertices() override { return m_vertices; }
    DWORD WINAPI GetFVF() override { return m_fvf; }
    DWORD WINAPI GetOptions() override { return m_options; }
    HRESULT WINAPI GetDevice(IDirect3DDevice8** device) override
    {
        m_device->AddRef();
        *device = m_device;
        return D3D_OK;
    }
    HRESULT WINAPI GetVertexBuffer(IDirect3DVertexBuffer8** out) override
    {
        // The reference is to the buffer of this moment. A successful OptimizeInplace puts a new
        // vertex buffer in its place, so a pointer fetched earlier then shows the old vertices;
        // the index buffer is rewritten in place and stays the same object.
        m_vb->AddRef();
        *out = m_vb;
        return D3D_OK;
    }
    HRESULT WINAPI GetIndexBuffer(IDirect3DIndexBuffer8** out) override
    {
        m_ib->AddRef();
        *out = m_ib;
        return D3D_OK;
    }
    // Offset and size 0 lock the whole buffer.
    HRESULT WINAPI LockVertexBuffer(DWORD flags, BYTE** data) override { return m_vb->Lock(0, 0, data, flags); }
    HRESULT WINAPI UnlockVertexBuffer() override { return m_vb->Unlock(); }
    HRESULT WINAPI LockIndexBuffer(DWORD flags, BYTE** data) override { return m_ib->Lock(0, 0, data, flags); }
    HRESULT WINAPI UnlockIndexBuffer() override { return m_ib->Unlock(); }
    HRESULT WINAPI GenerateAdjacency(float epsilon, DWORD* adjacency) override;
    HRESULT WINAPI OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                   ID3DXBuffer** vertexRemap) override;

    bool Is32() const { return (m_options & D3DXMESH_32BIT) != 0; }
    UINT IndexBytes() const { return Is32() ? 4 : 2; }
    // The indices as 32-bit values; false when the buffer cannot be read or
    // an index is out of range.
    HRESULT ReadIndices(std::vector<uint32_t>* out);

private:
    friend class Counted<ID3DXMesh, Mesh>;  // the last Release deletes
    ~Mesh() override
    {
        // Either buffer may still be null here, when Create failed part of the way.
        if (m_vb)
            m_vb->Release();
        if (m_ib)
            m_ib->Release();
        m_device->Release();
    }
    HRESULT WriteIndices(const std::vector<uint32_t>& indices);
    HRESULT ReplaceVertices(const std::vector<uint32_t>& remap);

    IDirect3DDevice8* m_device;
    IDirect3DVertexBuffer8* m_vb = nullptr;
    IDirect3DIndexBuffer8* m_ib = nullptr;
    DWORD m_faces, m_vertices, m_options, m_fvf;
    UINT m_stride;
};

HRESULT Mesh::ReadIndices(std::vector<uint32_t>* out)
{
    BYTE* data = nullptr;
    HRESULT hr = m_ib->Lock(0, 0, &data, D3DLOCK_READONLY);
    if (FAILED(hr))
        return FailDetail(hr, "mesh: cannot lock the index buffer");
    out->resize((size_t)m_faces * 3);
    for (size_t i = 0; i < out->size(); ++i) {
        if (Is32())
            memcpy(&(*out)[i], data + 4 * i, 4);
        else
            (*out)[i] = (uint32_t)data[2 * i] | (uint32_t)data[2 * i + 1] << 8;
    }
    // Unlocked before the range check, so that a bad index does not return with the buffer still
    // locked.
    m_ib->Unlock();
    // The rest of the code uses these values directly as positions in per-vertex arrays, so each
    // must be below m_vertices: with 4 vertices, 3 passes and 4 is refused.
    for (uint32_t v : *out)
        if (v >= m_vertices)
            return FailDetail(D3DXERR_INVALIDMESH, "mesh: index %u out of %u vertices", v, (unsigned)m_vertices);
    return D3D_OK;
}

HRESULT Mesh::WriteIndices(const std::vector<uint32_t>& indices)
{
    return FillIndexBuffer(m_ib, indices, Is32(), "mesh");
}

// Builds a new vertex buffer in which vertex i is a copy of old vertex remap[i], then swaps it in.
// With remap {2, 0} the mesh ends with two vertices, old 2 and old 0. On failure the old buffer
// and m_vertices stay as they were.
HRESULT Mesh::ReplaceVertices(const std::vector<uint32_t>& remap)
{
    IDirect3DVertexBuffer8* fresh = nullptr;
    HRESULT hr = m_device->CreateVertexBuffer((UINT)remap.size() * m_stride, 0, m_fvf, VertexPool(m_options), &fresh);
    if (FAILED(hr) || !fresh)
        return FailDetail(FAILED(hr) ? hr : E_FAIL, "mesh: cannot create the compacted vertex buffer");
    BYTE* from = nullptr;
    BYTE* to = nullptr;
    hr = m_vb->Lock(0, 0, &from, D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
        hr = fresh->Lock(0, 0, &to, 0);
        if (SUCCEEDED(hr)) {
            // Vertices are moved as whole blocks of m_stride bytes, so no field of the FVF needs
            // to be known here.
            for (size_t i = 0; i < remap.size(); ++i)
                memcpy(to + i * m_stride, from + (size_t)remap[i] * m_stride, m_stride);
            fresh->Unlock();
        }
        m_vb->Unlock();
    }
    if (FAILED(hr)) {
        fresh->Release();
        return FailDetail(hr, "mesh: cannot lock a vertex buffer");
    }
    // The old buffer is let go only after the copy is complete, and m_vertices changes together
    // with m_vb so the two always agree.
    m_vb->Release();
    m_vb = fresh;
    m_vertices = (DWORD)remap.size();
    return D3D_OK;
}

// Works in two steps: WeldPositions gives each vertex a point, then BuildAdjacency matches faces
// by those points rather than by raw indices. Vertices that share a place but differ in normal or
// texture coordinates can thus still join two faces. The caller's array needs three DWORDs per
// face.
HRESULT WINAPI Mesh::GenerateAdjacency(float epsilon, DWORD* adjacency)
{
    ClearDetail();
    if (!adjacency)
        return FailDetail(D3DERR_INVALIDCALL, "mesh: no adjacency array");
    std::vector<uint32_t> indices;
    HRESULT hr = ReadIndices(&indices);
    if (FAILED(hr))
        return hr;
    BYTE* data = nullptr;
    hr = m_vb->Lock(0, 0, &data, D3DLOCK_READONLY);
    if (FAILED(hr))
        return FailDetail(hr, "mesh: cannot lock the vertex buffer");
    std::vector<uint32_t> point, adjacent;
    WeldPositions(data, m_vertices, m_stride, epsilon, &point);
    m_vb->Unlock();
    BuildAdjacency(indices.data(), m_faces, point, &adjacent);
    memcpy(adjacency, adjacent.data(), adjacent.size() * 4);
    return D3D_OK;
}

// Works on copies: it picks a face order, then a vertex order, renumbers the indices, and only
// then writes to the Direct3D buffers. The caller's output arrays are filled last, after both
// writes have succeeded.
HRESULT WINAPI Mesh::OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                     ID3DXBuffer** vertexRemap)
{
    ClearDetail();
    if (vertexRemap)
        *vertexRemap = nullptr;
    if (!adjacencyIn)
        return FailDetail(D3DERR_INVALIDCALL, "mesh: optimisation needs the adjacency");
    std::vector<uint32_t> indices;
    HRESULT hr = ReadIndices(&indices);
    if (FAILED(hr))
        return hr;
    // A private copy, because adjacencyOut may be the same array as adjacencyIn and is written
    // while old entries are still being read.
    std::vector<uint32_t> adjacency(adjacencyIn, adjacencyIn + (size_t)m_faces * 3);
    for (uint32_t& a : adjacency)
        if (a >= m_faces)
            a = NO_FACE;
    std::vector<uint32_t> order;
    // Without either flag the faces keep their order; the vertices are still renumbered below.
    if (flags & (D3DXMESHOPT_STRIPREORDER | D3DXMESHOPT_VERTEXCACHE))
        StripFaceOrder(m_faces, adjacency, &order);
    else
        for (uint32_t f = 0; f < m_faces; ++f)
            order.push_back(f);
    // order[new] is an old face and newFace is its inverse: order {2, 0, 1} gives newFace[2] = 0,
    // newFace[0] = 1 and newFace[1] = 2.
    std::vector<uint32_t> newFace(m_faces), reordered((size_t)m_faces * 3);
    for (uint32_t i = 0; i < m_faces; ++i) {
        newFace[order[i]] = i;
        // The 12 bytes are one face's three indices. They move together in their old sequence, so
        // the winding and the edge numbers stay valid for the adjacency.
        memcpy(&reordered[(size_t)i * 3], &indices[(size_t)order[i] * 3], 12);
    }
    std::vector<uint32_t> remap, newIndex;
    // remap[new] is an old vertex and newIndex[old] its new number; the first drives the vertex
    // copy, the second the indices, so they must describe the same order.
    VertexOrder(reordered.data(), m_faces, m_vertices, !(flags & D3DXMESHOPT_COMPACT), &remap, &newIndex);
    for (uint32_t& v : reordered)
        v = newIndex[v];
    // Sized by the old vertex count, and so made before ReplaceVertices changes m_vertices. If 4
    // of 5 vertices remain, the buffer has 20 bytes and its last entry is 0xFFFFFFFF.
    Buffer* remapBuffer = vertexRemap ? new Buffer(m_vertices * 4) : nullptr;
    if (remapBuffer) {
        uint32_t* out = (uint32_t*)remapBuffer->GetBufferPointer();
        for (uint32_t i = 0; i < m_vertices; ++i)
            out[i] = i < remap.size() ? remap[i] : 0xFFFFFFFFu;
    }
    hr = WriteIndices(reordered);
    if (SUCCEEDED(hr))
        hr = ReplaceVertices(remap);
    if (FAILED(hr)) {
        if (remapBuffer)
            remapBuffer->Release();
        return hr;
    }
    if (adjacencyOut)
        for (uint32_t i = 0; i < m_faces; ++i)
            for (int e = 0; e < 3; ++e) {
                // Two translations: order finds the old face whose row belongs here, and newFace
                // turns the old neighbour in it into its new number.
                uint32_t old = adjacency[(size_t)order[i] * 3 + e];
                adjacencyOut[(size_t)i * 3 + e] = old == NO_FACE ? NO_FACE : newFace[old];
            }
    if (faceRemap)
        memcpy(faceRemap, order.data(), order.size() * 4);
    // Handed over only on success, with its single reference now the caller's.
    if (vertexRemap)
        *vertexRemap = remapBuffer;
    return D3D_OK;
}

}  // namespace

HRESULT WINAPI D3DXCreateBuffer(DWORD size, ID3DXBuffer** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = new Buffer(size);
    return D3D_OK;
}

HRESULT WINAPI D3DXCreateMeshFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                                 ID3DXMesh** mesh)
{
    ClearDetail();
    if (!mesh)
        return FailDetail(D3DERR_INVALIDCALL, "mesh: no output");
    *mesh = nullptr;
    UINT stride = FvfStride(fvf);
    if (!device || !faces || !vertices || !stride)
        return FailDetail(D3DERR_INVALIDCALL, "mesh: no device, no faces or vertices, or an FVF without position");
    // With 32-bit indices a face takes 12 bytes, so the limit keeps the index buffer below 2 GiB.
    // With 16-bit ones, at most 65535 vertices make 65534 the highest index.
    uint64_t limit = (options & D3DXMESH_32BIT) ? 0x7FFFFFFFu / 12 : 65535;
    if (vertices > limit || faces > limit || (uint64_t)vertices * stride > 0x7FFFFFFF)
        return FailDetail(D3DERR_INVALIDCALL, "mesh: %lu faces or %lu vertices are too many", (unsigned long)faces,
                          (unsigned long)vertices);
    Mesh* m = new Mesh(device, faces, vertices, options, fvf, stride);
    HRESULT hr = m->Create();
    if (FAILED(hr)) {
        // This is the only reference, so it deletes the mesh and whatever Create had made.
        m->Release();
        return hr;
    }
    *mesh = m;
    return D3D_OK;
}

HRESULT WINAPI D3DXConvertMeshSubsetToSingleStrip(ID3DXMesh* mesh, DWORD attributeId, DWORD indexBufferOptions,
                                                  IDirect3DIndexBuffer8** indexBuffer, DWORD* indexCount)
{
    ClearDetail();
    // Both outputs are cleared before any check, so every failure leaves a null buffer and a count
    // of 0.
    if (indexBuffer)
        *indexBuffer = nullptr;
    if (indexCount)
        *indexCount = 0;
    if (!mesh || !indexBuffer || !indexCount)
        return FailDetail(D3DERR_INVALIDCALL, "strip: no mesh or output");
    // Every face of these meshes has attribute 0.
    if (attributeId != 0)
        return FailDetail(D3DERR_INVALIDCALL, "strip: no face has attribute %lu", (unsigned long)attributeId);
    // ReadIndices is not part of the interface, so the mesh must be one that D3DXCreateMeshFVF
    // made.
    Mesh* m = static_cast<Mesh*>(mesh);
    std::vector<uint32_t> indices, strip;
    HRESULT hr = m->ReadIndices(&indices);
    if (FAILED(hr))
        return hr;
    BuildSingleStrip(indices.data(), m->GetNumFaces(), &strip);
    // The index width and pool come from indexBufferOptions, not from the mesh's own options.
    bool wide = (indexBufferOptions & D3DXMESH_32BIT) != 0;
    IDirect3DDevice8* device = nullptr;
    m->GetDevice(&device);
    IDirect3DIndexBuffer8* ib = nullptr;
    hr = device->CreateIndexBuffer((UINT)strip.size() * (wide ? 4 : 2), 0, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                   IndexPool(indexBufferOptions), &ib);
    // Gives back the reference that GetDevice added; it is dropped before the result is checked so
    // that both paths are covered.
    device->Release();
    if (FAILED(hr) || !ib)
        return FailDetail(FAILED(hr) ? hr : E_FAIL, "strip: cannot create the index buffer");
    hr = FillIndexBuffer(ib, strip, wide, "strip");
    if (FAILED(hr)) {
        ib->Release();
        return hr;
    }
    *indexBuffer = ib;
    *indexCount = (DWORD)strip.size();
    return D3D_OK;
}
