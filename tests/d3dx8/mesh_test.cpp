// Mesh algorithms: adjacency, reordering with compaction, and the single
// strip, which must draw exactly the non-degenerate triangles of the mesh
// with their winding; and the same through ID3DXMesh on the fake device.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "d3dx8.h"
#include "d3dx8_fixture.h"
#include "fake_d3d8.h"
#include "meshalgo.h"

namespace {

// Checks the mesh algorithms by comparing triangles as multisets, so neither the order of faces
// nor the corner a face starts at matters, while winding and repeat counts do. Index lists and
// strips are both reduced to the same canonical triples, one by list rules and the other by strip
// rules with alternating winding. Generated grids supply meshes whose shared edges can be counted
// by hand. The plain tests call the algorithms directly; the device tests send a grid through a
// mesh object's locked buffers, optimise it, and translate the resulting strip back to the old
// vertex numbers before comparing.
typedef std::tuple<uint32_t, uint32_t, uint32_t> Tri;

// A triangle turned so that its smallest index comes first (winding kept).
Tri Canonical(uint32_t a, uint32_t b, uint32_t c)
{
    // Only rotations are used, since swapping two corners would flip the winding: (4,1,5) becomes
    // (1,5,4). The strict comparisons pick a single smallest corner because both callers drop
    // triangles with repeated indices first.
    if (b < a && b < c)
        return Tri(b, c, a);
    if (c < a && c < b)
        return Tri(c, a, b);
    return Tri(a, b, c);
}

std::multiset<Tri> ListTriangles(const std::vector<uint32_t>& indices)
{
    // A multiset, so a triangle listed twice must also be drawn twice.
    std::multiset<Tri> out;
    // Adding 2 to i, rather than subtracting it from the unsigned size, keeps an empty list from
    // wrapping round.
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        if (indices[i] != indices[i + 1] && indices[i + 1] != indices[i + 2] && indices[i] != indices[i + 2])
            out.insert(Canonical(indices[i], indices[i + 1], indices[i + 2]));
    return out;
}

std::multiset<Tri> StripTriangles(const std::vector<uint32_t>& strip)
{
    std::multiset<Tri> out;
    for (size_t k = 0; k + 2 < strip.size(); ++k) {
        uint32_t a = strip[k], b = strip[k + 1], c = strip[k + 2];
        if (a == b || b == c || a == c)
            continue;
        // Winding alternates with the position in the strip, and skipped degenerate triangles
        // still advance k. In 0,1,2,3 the second triangle is read as (2,1,3), stored as (1,3,2).
        out.insert(k % 2 == 0 ? Canonical(a, b, c) : Canonical(b, a, c));
    }
    return out;
}

// An n x n grid of quads, two triangles each, counter-clockwise.
std::vector<uint32_t> Grid(int n)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Each row holds n + 1 vertices. For n = 1 this gives the faces (0,1,2) and (1,3,2),
            // which share edge 1-2 in opposite directions.
            uint32_t v = (uint32_t)(y * (n + 1) + x), right = v + 1, up = v + (uint32_t)n + 1;
            out.insert(out.end(), {v, right, up, right, up + 1, up});
        }
    return out;
}

// Positions run row by row in the numbering Grid uses, three floats or 12 bytes each.
std::vector<float> GridVertices(int n)
{
    std::vector<float> out;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            out.insert(out.end(), {(float)x, (float)y, 0.0f});
    return out;
}

TEST(MeshAlgorithms, StripDrawsTheSameTrianglesWithTheirWinding)
{
    uint32_t state = 12345;
    // The fixed seed repeats the same mesh on every run. Unsigned overflow wraps, and the shift
    // binds before the mask, leaving 15 bits.
    auto next = [&]() { return (state = state * 214013 + 2531011) >> 16 & 0x7FFF; };
    std::vector<std::vector<uint32_t>> meshes = {Grid(1), Grid(5), {0, 1, 2}, {0, 1, 2, 3, 4, 5}};
    std::vector<uint32_t> random;
    for (int i = 0; i < 300; ++i)
        random.push_back(next() % 40);
    meshes.push_back(random);
    std::vector<uint32_t> withDegenerate = Grid(2);
    // Two faces with a repeated corner, which ListTriangles leaves out and the strip must not turn
    // into visible triangles.
    withDegenerate.insert(withDegenerate.end(), {3, 3, 4, 7, 8, 7});
    meshes.push_back(withDegenerate);
    for (const std::vector<uint32_t>& mesh : meshes) {
        std::vector<uint32_t> strip;
        BuildSingleStrip(mesh.data(), (uint32_t)(mesh.size() / 3), &strip);
        EXPECT_EQ(ListTriangles(mesh), StripTriangles(strip));
    }
}

TEST(MeshAlgorithms, AdjacencyOrderAndCompaction)
{
    std::vector<uint32_t> indices = Grid(3);
    std::vector<float> positions = GridVertices(3);
    std::vector<uint32_t> point, adjacency, order;
    WeldPositions((const uint8_t*)positions.data(), 16, 12, 0.0f, &point);
    BuildAdjacency(indices.data(), 18, point, &adjacency);
    // Face 0 (0,1,4) shares edge (1,4) with face 1.
    EXPECT_EQ(1u, adjacency[1]);
    // Entry 3 * face + edge names the neighbour; edge (0,1) lies on the border and has none.
    EXPECT_EQ(NO_FACE, adjacency[0]);
    int shared = 0;
    for (uint32_t a : adjacency)
        shared += a != NO_FACE;
    // Nine diagonals and twelve edges between quads make 21 inner edges, so 42 of the 54 entries
    // are filled.
    EXPECT_EQ(2 * (3 * 3 + 2 * 3 * 2), shared) << "every inner edge, counted from both sides";
    StripFaceOrder(18, adjacency, &order);
    // Sorted, the order must read 0 to 17: no face lost or repeated.
    std::vector<uint32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (uint32_t i = 0; i < 18; ++i)
        EXPECT_EQ(i, sorted[i]);
    // Unused vertex 99 of 100 is dropped; the remap lists first uses.
    std::vector<uint32_t> few = {5, 2, 7, 7, 2, 9};
    std::vector<uint32_t> remap, newIndex;
    VertexOrder(few.data(), 2, 100, false, &remap, &newIndex);
    EXPECT_EQ((std::vector<uint32_t>{5, 2, 7, 9}), remap);
    // The two tables are inverses: remap goes from new to old, newIndex from old to new, with
    // NO_FACE for a vertex no face uses.
    EXPECT_EQ(NO_FACE, newIndex[0]);
    EXPECT_EQ(3u, newIndex[9]);
}

TEST(MeshAlgorithms, WeldingJoinsEqualPositions)
{
    // Vertex 3 has a negative zero, equal as a number but different in its bytes, so comparing raw
    // memory would miss it. Vertex 4 lies 0.001 from vertex 1 and joins it only under the wider
    // tolerance.
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 0, 0, -0.0f, 0, 0, 1, 0, 0.001f};
    std::vector<uint32_t> point;
    WeldPositions((const uint8_t*)positions, 5, 12, 0.0f, &point);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 0, 0, 4}), point);
    WeldPositions((const uint8_t*)positions, 5, 12, 0.01f, &point);
    EXPECT_EQ(1u, point[4]);
}

class MeshDeviceTest : public FakeDeviceFixture
{
protected:
    void SetUp() override { CreateDevice(); }
    void TearDown() override
    {
        FakeDeviceFixture::TearDown();
        // Counted after the base teardown, so a test must release its meshes, strips and buffers
        // itself.
        EXPECT_EQ(0, fakeLiveBuffers);
    }
};

TEST_F(MeshDeviceTest, OptimisedMeshStripsToTheSameTriangles)
{
    // A 4 x 4 grid whose vertex 25 is unused.
    std::vector<uint32_t> grid = Grid(4);
    std::vector<float> vertices = GridVertices(4);
    vertices.insert(vertices.end(), {9.0f, 9.0f, 9.0f});
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3D_OK, D3DXCreateMeshFVF(32, 26, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh));
    BYTE* data = nullptr;
    ASSERT_EQ(D3D_OK, mesh->LockIndexBuffer(0, &data));
    for (size_t i = 0; i < grid.size(); ++i) {
        // The mesh was created without 32-bit indices, so each index is narrowed to two bytes.
        uint16_t v = (uint16_t)grid[i];
        memcpy(data + 2 * i, &v, 2);
    }
    mesh->UnlockIndexBuffer();
    ASSERT_EQ(D3D_OK, mesh->LockVertexBuffer(0, &data));
    memcpy(data, vertices.data(), vertices.size() * 4);
    mesh->UnlockVertexBuffer();
    std::vector<DWORD> adjacency(96);
    ASSERT_EQ(D3D_OK, mesh->GenerateAdjacency(0.0f, adjacency.data()));
    ID3DXBuffer* remap = nullptr;
    // The same array serves as input and output adjacency, so it is overwritten to match the new
    // face order.
    ASSERT_EQ(D3D_OK, mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_STRIPREORDER, adjacency.data(),
                                            adjacency.data(), nullptr, &remap));
    ASSERT_NE(nullptr, remap);
    // The remap keeps one entry per old vertex, 26, though only 25 survive; the spare last entry
    // is filled with 0xFFFFFFFF.
    EXPECT_EQ(26u * 4, remap->GetBufferSize());
    const DWORD* map = (const DWORD*)remap->GetBufferPointer();
    EXPECT_EQ(25u, mesh->GetNumVertices());
    EXPECT_EQ(0xFFFFFFFFu, map[25]);
    IDirect3DIndexBuffer8* strip = nullptr;
    DWORD count = 0;
    ASSERT_EQ(D3D_OK, D3DXConvertMeshSubsetToSingleStrip(mesh, 0, D3DXMESH_MANAGED, &strip, &count));
    ASSERT_EQ(D3D_OK, strip->Lock(0, 0, &data, D3DLOCK_READONLY));
    std::vector<uint32_t> stripIndices;
    // Strip indices name the reordered vertices, so each is assembled low byte first and looked up
    // in the map to get its old number.
    for (DWORD i = 0; i < count; ++i)
        stripIndices.push_back(map[(uint32_t)data[2 * i] | (uint32_t)data[2 * i + 1] << 8]);
    strip->Unlock();
    EXPECT_EQ(ListTriangles(grid), StripTriangles(stripIndices)) << "in the original vertex numbers";
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(D3D_OK, mesh->GetVertexBuffer(&vb));
    D3DVERTEXBUFFER_DESC desc;
    vb->GetDesc(&desc);
    EXPECT_EQ(25u * 12, desc.Size);
    vb->Release();
    strip->Release();
    remap->Release();
    mesh->Release();
}

TEST_F(MeshDeviceTest, BadMeshesAreRefused)
{
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, D3DFVF_DIFFUSE, device, &mesh));
    // 70000 vertices are more than 16-bit indices can address.
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateMeshFVF(1, 70000, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh));
    EXPECT_EQ(nullptr, mesh);
    ASSERT_EQ(D3D_OK, D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh));
    BYTE* data = nullptr;
    ASSERT_EQ(D3D_OK, mesh->LockIndexBuffer(0, &data));
    // With three vertices the valid indices are 0 to 2. Creation cannot notice this, as the
    // indices are written afterwards.
    const uint16_t outside[3] = {0, 1, 3};
    memcpy(data, outside, 6);
    mesh->UnlockIndexBuffer();
    DWORD adjacency[3];
    EXPECT_EQ(D3DXERR_INVALIDMESH, mesh->GenerateAdjacency(0.0f, adjacency));
    EXPECT_EQ(D3DERR_INVALIDCALL, mesh->OptimizeInplace(D3DXMESHOPT_COMPACT, nullptr, nullptr, nullptr, nullptr));
    mesh->Release();
}

}  // namespace
