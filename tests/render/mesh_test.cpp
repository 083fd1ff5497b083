// BuildStripMesh on the fake device: the outputs, the index check and its
// message, reuse of the freed record, and nothing left allocated.
#include "render_fixture.h"

#include <ctype.h>

#include <set>
#include <tuple>

#include "coreservices.h"

namespace {

// BuildStripMesh receives these as raw bytes, so the field order and the 24-byte size must match
// VF_XYZ_DIFFUSE_TEX1: position, colour, one texture coordinate pair.
struct Vertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// Keeps the outputs of the last build as members, so that a test can inspect them and must then
// release them with FreeOutputs.
class MeshTest : public FakeDeviceTest
{
protected:
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        Create();
        // Creating the device may log lines of its own; dropping them lets the tests count only
        // what the build reports.
        captured.lines.clear();
    }
    // The outputs go back through the same core services that the build allocates from. Resetting
    // the pointers keeps a later build or check from seeing freed memory.
    void FreeOutputs()
    {
        coreServices->Free(vertices);
        coreServices->Free(remap);
        coreServices->Free(strip);
        vertices = nullptr;
        remap = nullptr;
        strip = nullptr;
    }
    // Three indices make one triangle, so the triangle count is the index count divided by 3.
    bool Build(const std::vector<Vertex>& in, const std::vector<uint16_t>& indices)
    {
        return device->BuildStripMesh(VF_XYZ_DIFFUSE_TEX1, in.data(), (int)in.size(), indices.data(),
                                      (int)indices.size() / 3, 0, &vertices, &vertexCount, &remap, &strip, &stripCount);
    }

    void* vertices = nullptr;
    int vertexCount = 0;
    uint32_t* remap = nullptr;
    uint16_t* strip = nullptr;
    int stripCount = 0;
};

// A unit square plus a fifth vertex that no test triangle uses. Every colour is different, so a
// colour identifies its source vertex after reordering.
std::vector<Vertex> Square()
{
    return {{0, 0, 0, 0xFF0000FFu, 0, 0},
            {1, 0, 0, 0xFF00FF00u, 1, 0},
            {1, 1, 0, 0xFFFF0000u, 1, 1},
            {0, 1, 0, 0xFFFFFFFFu, 0, 1},
            {5, 5, 5, 0, 0, 0}};
}

TEST_F(MeshTest, BuildsOneStripOverCompactedVertices)
{
    std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(Build(Square(), indices)) << (captured.lines.empty() ? "" : captured.lines[0]);
    EXPECT_EQ(4, vertexCount) << "the unused vertex is dropped";
    ASSERT_NE(nullptr, remap);
    ASSERT_NE(nullptr, strip);
    // Two triangles sharing an edge need at least four strip indices.
    ASSERT_GE(stripCount, 4);
    // Each strip triangle, mapped back through the remap, is an input
    // triangle with its winding; the two input triangles are all there.
    const Vertex* out = (const Vertex*)vertices;
    std::set<std::tuple<float, float>> corners;
    for (int i = 0; i < vertexCount; ++i) {
        // The remap goes from new index to old, so the input is looked up through remap[i].
        EXPECT_EQ(Square()[remap[i]].colour, out[i].colour);
        corners.insert(std::make_tuple(out[i].x, out[i].y));
    }
    EXPECT_EQ(4u, corners.size());
    int drawn = 0;
    for (int k = 0; k + 2 < stripCount; ++k) {
        uint32_t a = remap[strip[k]], b = remap[strip[k + 1]], c = remap[strip[k + 2]];
        // A repeated index makes a triangle without area, which only joins parts of the strip and
        // draws nothing.
        if (strip[k] == strip[k + 1] || strip[k + 1] == strip[k + 2] || strip[k] == strip[k + 2])
            continue;
        // Every second triangle of a strip has reversed winding; swapping two corners restores the
        // order of the input.
        if (k % 2)
            std::swap(a, b);
        bool found = false;
        // Any of the three rotations counts as the same triangle: (1, 2, 0) matches (0, 1, 2), but
        // (0, 2, 1) has the opposite winding and does not.
        for (int t = 0; t < 2; ++t)
            for (int r = 0; r < 3; ++r)
                found |=
                    a == indices[3 * t + r] && b == indices[3 * t + (r + 1) % 3] && c == indices[3 * t + (r + 2) % 3];
        EXPECT_TRUE(found) << "strip triangle at " << k;
        ++drawn;
    }
    EXPECT_EQ(2, drawn);
    FreeOutputs();
    EXPECT_EQ(0, fakeLiveBuffers) << "the mesh lives only during the call";
}

TEST_F(MeshTest, IndexBeyondTheVerticesIsRefusedWithItsMessage)
{
    std::vector<Vertex> in = Square();
    // Five vertices allow indices 0 to 4, so 5 is the first bad value. Triangle 0 is degenerate
    // but valid, so the message must name triangle 1.
    std::vector<uint16_t> indices = {0, 1, 1, 0, 2, 5};
    EXPECT_FALSE(Build(in, indices));
    EXPECT_EQ(1, CountLog("ERROR: Incoming mesh have index outta vertices in tri # 1: (0,2,5), while maximum "
                          "vertex index is 5"));
    EXPECT_EQ(nullptr, remap);
    EXPECT_EQ(nullptr, vertices);
    EXPECT_EQ(nullptr, strip);
    EXPECT_EQ(0, stripCount);
    // A degenerate triangle passes; building twice reuses the freed record.
    indices = {0, 1, 1, 0, 1, 2};
    ASSERT_TRUE(Build(in, indices));
    FreeOutputs();
    ASSERT_TRUE(Build(in, indices));
    FreeOutputs();
}

TEST_F(MeshTest, FailedBufferCreationFreesEveryOutput)
{
    // The indices are valid here, so the build gets as far as creating its buffers, and the
    // outputs must still come back null.
    setup.failBufferCreation = true;
    std::vector<uint16_t> indices = {0, 1, 2};
    EXPECT_FALSE(Build(Square(), indices));
    EXPECT_EQ(1, CountLog("ERROR: cannot create mesh, error: D3DERR_OUTOFVIDEOMEMORY"));
    EXPECT_EQ(nullptr, remap);
    EXPECT_EQ(nullptr, vertices);
    EXPECT_EQ(nullptr, strip);
    setup.failBufferCreation = false;
}

// The allocation after allocationsLeft more fails, once; the later ones
// (the log line's text among them) succeed.
int allocationsLeft = -1;  // < 0: no failure
void* (*realAlloc)(unsigned) = nullptr;

// Counts down to one failure. Starting at 2, two calls succeed, the third returns null and sets
// the counter to -1, and later calls succeed again.
void* FailingAlloc(unsigned size)
{
    if (allocationsLeft == 0) {
        allocationsLeft = -1;
        return nullptr;
    }
    if (allocationsLeft > 0)
        --allocationsLeft;
    return realAlloc(size);
}

// Whichever of the build's own allocations fails, the one line says that
// memory ran out; the fake device's locks never fail.
TEST_F(MeshTest, MemoryFailuresAreReportedAsSuch)
{
    std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    realAlloc = coreServices->Alloc;
    int failures = 0;
    // Each round fails one allocation later than the last. Once k passes the build's final
    // allocation, the build succeeds and only has to be cleaned up.
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
        captured.lines.clear();
        allocationsLeft = k;
        coreServices->Alloc = FailingAlloc;
        bool built = Build(Square(), indices);
        // The real allocator returns before any check, because a failing ASSERT leaves the test at
        // once and would leave the hook installed.
        coreServices->Alloc = realAlloc;
        allocationsLeft = -1;
        if (built) {
            FreeOutputs();
            continue;
        }
        ++failures;
        EXPECT_EQ(nullptr, strip);
        EXPECT_EQ(nullptr, vertices);
        EXPECT_EQ(nullptr, remap);
        ASSERT_EQ(1u, captured.lines.size());
        std::string line = captured.lines[0];
        // Lower case lets one search match both plain wording and error names such as
        // E_OUTOFMEMORY. The cast is needed because tolower is undefined for negative char values.
        for (char& ch : line)
            ch = (char)tolower((unsigned char)ch);
        EXPECT_NE(std::string::npos, line.find("memory")) << captured.lines[0];
        EXPECT_EQ(0, CountLog("ERROR: cannot lock vb for mesh"));
    }
    EXPECT_GE(failures, 3) << "the record, the strip and the vertices are copied out";
}

}  // namespace
