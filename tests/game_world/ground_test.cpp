/*
 * Tests the path from a map of cell codes to drawable ground: strip indices, the per-cell
 * templates, the lists of rock, earth and wall pieces, the vertices stamped from them, and the
 * rebuild that fills the buffers. Rows of text become a CellMap, which either goes straight to the
 * piece collector for counting or is wrapped as a GroundSource for a Ground. The Ground writes
 * into MemoryBuffers, plain arrays that stay readable after unlocking and count their locks. A
 * Ground must be marked dirty before RebuildIfDirty does any work, and the way it is marked
 * decides whether the rock buffer is refilled too.
 */
#include "ground.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "cell_pictures.h"

namespace {

// The cell codes of rows of text (cell_pictures.h), 20 to a row.
struct CellMap
{
    // The stride is 20 whatever the width of the map, so cell (x, y) is at y * 20 + x; in a 3 x 3
    // map, cell (1, 1) is entry 21 and not entry 4.
    uint32_t cells[20 * 20] = {};
    int width = 0;
    int height = 0;
};

// Needs at least one row, since the width is taken from rows[0]. The first string is row 0 here,
// the reverse of the level pictures, where the last string is row 0: {"x*", ".x"} puts rock at (0,
// 0) and (1, 1).
CellMap MakeMap(const std::vector<std::string>& rows)
{
    CellMap map;
    map.height = (int)rows.size();
    map.width = (int)rows[0].size();
    PictureCellCodes(rows, map.cells, 20);
    return map;
}

std::vector<std::string> Rows(int width, int height, char fill)
{
    return std::vector<std::string>(height, std::string(width, fill));
}

// The source refers to the cells of the map and does not copy them, so the map has to outlive it.
// The three colours differ so that a test can tell from a vertex which kind of ground it was
// written for.
GroundSource SourceOf(const CellMap& map)
{
    GroundSource source;
    source.cells = map.cells;
    source.width = map.width;
    source.height = map.height;
    source.wallsScale = 1.0f;
    source.diffuseNonBlocking = 0xFF112233;
    source.diffuseBlocking = 0xFF445566;
    source.diffuseBackground = 0xFF778899;
    return source;
}

// Ground buffers in memory, with the game's sizes; counts the locks.
class MemoryBuffers : public GroundBufferAccess
{
public:
    MemoryBuffers()
    {
        // Buffers 0 and 1 take turns holding earth tops and walls; buffer 2 holds the rock tops
        // with the floor quad behind them.
        m_data[0].resize(GROUND_BUFFER_VERTICES);
        m_data[1].resize(GROUND_BUFFER_VERTICES);
        m_data[2].resize(GROUND_ROCK_VERTICES);
    }
    int Capacity(int buffer) override { return (int)m_data[buffer].size(); }
    GroundVertex* Lock(int buffer, int count) override
    {
        // A request that is too large fails the test and also gets null, so the caller has no
        // memory to write past. The lock is counted even then.
        EXPECT_LE(count, Capacity(buffer));
        ++locks[buffer];
        return count <= Capacity(buffer) ? m_data[buffer].data() : nullptr;
    }
    void Unlock(int) override {}
    const GroundVertex& At(int buffer, int i) const { return m_data[buffer][i]; }

    int locks[3] = {};

private:
    std::vector<GroundVertex> m_data[3];
};

struct PieceCount
{
    int rock, earth, walls;
};

// Collects the pieces without a Ground or buffers, so the result can be compared with the counts a
// Ground reports after its rebuild.
PieceCount Count(const CellMap& map)
{
    GroundPieces pieces;
    CollectGroundPieces(map.cells, 20, map.width, map.height, &pieces);
    return {(int)pieces.rock.size(), (int)pieces.earth.size(), (int)pieces.walls.size()};
}

}  // namespace

TEST(GroundStripIndices, PatchesJoinIntoOneStrip)
{
    uint16_t out[64];
    // The return value is the number of indices for one patch, not for all of them: two patches of
    // one quad fill 12 entries and still return 6.
    EXPECT_EQ(6, BuildStripIndices(out, 1, 2));
    // 0 2 1 3 draws the first quad. The repeated 3 and the leading 4 form triangles without area
    // that carry the strip to the next patch, whose indices are all 4 higher. The closing 7 8
    // would lead on to a third patch.
    const uint16_t expected[12] = {0, 2, 1, 3, 3, 4, 4, 6, 5, 7, 7, 8};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(expected[i], out[i]) << i;
    // A patch of n x n quads takes n rows of 2(n + 1) indices plus 2 to join: 2 * (6 + 2) = 16 for
    // n = 2 and 3 * (8 + 2) = 30 for n = 3.
    EXPECT_EQ(16, BuildStripIndices(out, 2, 1));
    EXPECT_EQ(StripIndexCount(2), 16);
    EXPECT_EQ(30, BuildStripIndices(out, 3, 1));
    EXPECT_EQ(StripIndexCount(3), 30);
    EXPECT_EQ(0, BuildStripIndices(out, 0, 1));
}

TEST(GroundStripIndices, WallIndexBufferFitsSixteenBits)
{
    std::vector<uint16_t> out(GROUND_WALL_PATCHES * StripIndexCount(2));
    BuildStripIndices(out.data(), 2, GROUND_WALL_PATCHES);
    // The last index drawn (16n - 3 triangles read 16n - 1 indices).
    int drawn = GROUND_WALL_PATCHES * 16 - 1;
    // The loop leaves out the very last index, which points at the patch after the last one. With
    // a single patch the vertices are 0 to 8 and that index would be 9.
    int largest = 0;
    for (int i = 0; i < drawn; ++i)
        largest = out[i] > largest ? out[i] : largest;
    EXPECT_EQ(9 * GROUND_WALL_PATCHES - 1, largest);
    EXPECT_LT(largest, 65536);
}

// Every non-degenerate triangle of a template's strip, front-facing under
// counter-clockwise culling (clockwise on screen, left-handed), faces the
// centre of its cell.
TEST(GroundTemplates, EveryFaceLooksIntoItsCell)
{
    CellTemplates templates;
    BuildCellTemplates(&templates, 20, 20);
    for (int t = 0; t < GROUND_TEMPLATE_COUNT; ++t) {
        // The top is a single quad with 4 vertices; a wall is 2 x 2 quads on a grid of 9 vertices,
        // which gives it room to bulge.
        int n = t == 0 ? 1 : 2;
        uint16_t idx[16];
        int count = BuildStripIndices(idx, n, 1);
        const CellTemplateVertex* v = templates.v[t];
        int faces = 0;
        // Stops before the final index, because that one names the first vertex of a following
        // patch and would read outside this template.
        for (int k = 0; k + 2 < count - 1; ++k) {
            int a = idx[k], b = idx[k + 1], c = idx[k + 2];
            // The winding of a strip flips with each triangle, so odd ones need two corners
            // swapped before their normals can be compared with those of even ones.
            if (k & 1)
                std::swap(a, b);
            float e1[3] = {v[b].x - v[a].x, v[b].y - v[a].y, v[b].z - v[a].z};
            float e2[3] = {v[c].x - v[a].x, v[c].y - v[a].y, v[c].z - v[a].z};
            float nx = e1[1] * e2[2] - e1[2] * e2[1];
            float ny = e1[2] * e2[0] - e1[0] * e2[2];
            float nz = e1[0] * e2[1] - e1[1] * e2[0];
            // The cross product of a joining triangle is zero, since it repeats a vertex or has
            // its corners in line. Such a triangle has no facing and is not counted.
            if (nx * nx + ny * ny + nz * nz < 1e-3f)
                continue;
            ++faces;
            float centroid[3] = {(v[a].x + v[b].x + v[c].x) / 3, (v[a].y + v[b].y + v[c].y) / 3,
                                 (v[a].z + v[b].z + v[c].z) / 3};
            // Tops face up; walls face the cell's centre line (50, y, 50).
            float tx = t == 0 ? 0 : 50 - centroid[0];
            float ty = t == 0 ? 1 : 0;
            float tz = t == 0 ? 0 : 50 - centroid[2];
            EXPECT_GT(nx * tx + ny * ty + nz * tz, 0.0f) << "template " << t << " triangle " << k;
        }
        // Two triangles per quad: 2 for the top and 2 * 4 = 8 for a wall. The count also catches a
        // template whose triangles were skipped as degenerate.
        EXPECT_EQ(t == 0 ? 2 : 8, faces) << t;
    }
}

TEST(GroundTemplates, TopCoordinatesSpanTheLevel)
{
    CellTemplates templates;
    BuildCellTemplates(&templates, 20, 10);
    const CellTemplateVertex* top = templates.v[SIDE_TOP];
    // One cell is 1/20 of the level across and 1/10 along z. v runs against z, so the far edge of
    // the first row has 1 - 1/10 = 0.9.
    EXPECT_FLOAT_EQ(0.05f, top[1].u);
    EXPECT_FLOAT_EQ(0.9f, top[2].v);
    EXPECT_FLOAT_EQ(100.0f, top[3].x);
    EXPECT_FLOAT_EQ(100.0f, top[3].z);
    // The bulge of a left wall.
    EXPECT_NEAR(5.0f + 5.0f / 3.0f, templates.v[SIDE_LEFT][4].x, 1e-5f);
    // Vertex 4 is the middle of the nine. The upper wall mirrors the left one across the cell: 100
    // - 6.667 = 93.333.
    EXPECT_NEAR(95.0f - 5.0f / 3.0f, templates.v[SIDE_UPPER][4].z, 1e-5f);
}

// Dug cells add walls but no top, so a pocket in a 3 x 3 map leaves 8 earth tops. A side facing
// rock gets a raised face as well, which is why one earth cell beside rock already has one wall
// piece.
TEST(GroundPieces, CountsPerMap)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
        PieceCount expected;
    } cases[] = {
        {"earth only", Rows(5, 4, '.'), {0, 20, 0}},
        {"pocket in the middle", {"...", ".o.", "..."}, {0, 8, 4}},
        // Left wall twice on the border.
        {"pocket on the left border", {"...", "o..", "..."}, {0, 8, 5}},
        {"earth beside rock", {".x"}, {1, 1, 1}},
        // Dug cell closed on its right: its wall and the raised face.
        {"dug beside rock", {"*x"}, {1, 0, 5}},
        {"closed cell in rock", {"xxx", "xcx", "xxx"}, {8, 0, 12}},
        {"corridor", {"***"}, {0, 0, 8}},
    };
    for (const Case& c : cases) {
        PieceCount got = Count(MakeMap(c.rows));
        EXPECT_EQ(c.expected.rock, got.rock) << c.name;
        EXPECT_EQ(c.expected.earth, got.earth) << c.name;
        EXPECT_EQ(c.expected.walls, got.walls) << c.name;
    }
}

TEST(GroundPieces, OrderAndCodes)
{
    GroundPieces pieces;
    CellMap map = MakeMap({"x*", ".x"});
    CollectGroundPieces(map.cells, 20, map.width, map.height, &pieces);
    ASSERT_EQ(2u, pieces.rock.size());
    EXPECT_EQ(MakePieceCode(0, 0, SIDE_TOP, PIECE_ROCK), pieces.rock[0]);
    EXPECT_EQ(MakePieceCode(1, 1, SIDE_TOP, PIECE_ROCK), pieces.rock[1]);
    // Cell (1, 0) has code 1 | 8 (border sides): all four walls, the border
    // ones too, then raised faces toward the rock above and to the left.
    std::vector<uint32_t> expected = {
        MakePieceCode(1, 0, SIDE_LOWER, PIECE_EARTH), MakePieceCode(1, 0, SIDE_UPPER, PIECE_EARTH),
        MakePieceCode(1, 0, SIDE_LEFT, PIECE_EARTH),  MakePieceCode(1, 0, SIDE_RIGHT, PIECE_EARTH),
        MakePieceCode(1, 0, SIDE_UPPER, PIECE_ROCK),  MakePieceCode(1, 0, SIDE_LEFT, PIECE_ROCK),
        MakePieceCode(0, 1, SIDE_LOWER, PIECE_ROCK),  MakePieceCode(0, 1, SIDE_RIGHT, PIECE_ROCK),
    };
    EXPECT_EQ(expected, pieces.walls);
}

// The largest legal cell maps fit the buffers and are written whole.
TEST(GroundPieces, WorstCaseMapsFitTheBuffers)
{
    // Dug rows alternate with rows of rock and earth, so that own walls, raised faces and earth
    // tops all compete for the same buffer.
    std::vector<std::string> corridors = Rows(20, 20, '.');
    for (int y = 0; y < 20; y += 2)
        corridors[y] = std::string(20, '*');
    for (int y = 1; y < 20; y += 2)
        for (int x = 0; x < 20; x += 2)
            corridors[y][x] = 'x';
    std::vector<std::string> checker = Rows(20, 20, 'x');
    std::vector<std::string> closed = Rows(20, 20, 'x');
    for (int y = 0; y < 20; ++y)
        for (int x = (y & 1); x < 20; x += 2) {
            checker[y][x] = 'o';
            closed[y][x] = 'c';
        }
    for (auto* rows : {&corridors, &checker, &closed}) {
        CellMap map = MakeMap(*rows);
        PieceCount count = Count(map);
        EXPECT_LE(count.walls, GROUND_WALL_PATCHES);
        // Earth tops (4 vertices) and walls (9 vertices) share one buffer, so their sum has to fit
        // and not just each list by itself.
        EXPECT_LE(4 * count.earth + 9 * count.walls, GROUND_BUFFER_VERTICES);
        MemoryBuffers buffers;
        Ground ground;
        ground.MarkDirty();
        ASSERT_TRUE(ground.RebuildIfDirty(SourceOf(map), buffers));
        EXPECT_EQ(count.walls, ground.m_walls);
        EXPECT_EQ(count.earth, ground.m_earthTops);
        EXPECT_EQ(count.rock, ground.m_rockTops);
    }
    EXPECT_GT(Count(MakeMap(checker)).walls, 1500);
    // The 20 x 20 level has 80 outer cell sides, and in a checkerboard half of them belong to
    // closed cells. That makes the 40 missing faces: 2400 - 40 = 2360.
    EXPECT_EQ(200 * 12 - 40, Count(MakeMap(closed)).walls);  // 40 raised faces fall outside
}

TEST(GroundVertices, StampedFromTemplates)
{
    CellTemplates templates;
    BuildCellTemplates(&templates, 20, 10);
    std::vector<uint32_t> pieces = {MakePieceCode(3, 2, SIDE_TOP, PIECE_ROCK),
                                    MakePieceCode(1, 1, SIDE_RIGHT, PIECE_EARTH)};
    GroundVertex out[13];
    // The fill pattern shows up any vertex written beyond the room given.
    memset(out, 0xAB, sizeof(out));
    EXPECT_EQ(4, WriteGroundVertices(pieces, templates, 20, 10, out, 4, 0xFF010203, 4, 0.5f));
    // Room for one piece only: the second is left out, nothing written past.
    EXPECT_EQ(0xABABABABu, out[4].colour);
    EXPECT_FLOAT_EQ(300.0f, out[0].x);
    EXPECT_FLOAT_EQ(100.0f, out[0].y);  // 100 s + s * 100 with s = 0.5
    EXPECT_FLOAT_EQ(200.0f, out[0].z);
    EXPECT_FLOAT_EQ(3.0f / 20, out[0].u);
    EXPECT_FLOAT_EQ(1.0f - 2.0f / 10, out[0].v);
    EXPECT_FLOAT_EQ(out[0].u, out[0].u2);
    EXPECT_EQ(0xFF010203u, out[3].colour);
    EXPECT_EQ(8, WriteGroundVertices(pieces, templates, 20, 10, out, 13, 1, 4, 1.0f));
    // The number of vertices per piece must match the template: 4 for tops, 9 for walls. Here the
    // 9 places from out + 4 on hold exactly one wall.
    EXPECT_EQ(9, WriteGroundVertices({pieces[1]}, templates, 20, 10, out + 4, 9, 1, 9, 1.0f));
    EXPECT_FLOAT_EQ(200.0f, out[4].x);  // right wall of column 1
    EXPECT_EQ(0, WriteGroundVertices({}, templates, 20, 10, out, 13, 1, 4, 1.0f));
}

// The second coordinates keep the proportions of the level: the longer side spans 1 and the
// shorter one its share of that, 10 / 20 = 0.5, whichever side it is.
TEST(GroundVertices, FloorQuadSecondCoordinates)
{
    GroundVertex floor[4];
    WriteFloorQuad(floor, 20, 10, 0xFF000000);
    EXPECT_FLOAT_EQ(2000.0f, floor[3].x);
    EXPECT_FLOAT_EQ(1000.0f, floor[3].z);
    EXPECT_FLOAT_EQ(1.0f, floor[1].u2);
    EXPECT_FLOAT_EQ(0.5f, floor[0].v2);
    EXPECT_FLOAT_EQ(0.0f, floor[2].v2);
    WriteFloorQuad(floor, 10, 20, 0);
    EXPECT_FLOAT_EQ(0.5f, floor[1].u2);
    EXPECT_FLOAT_EQ(1.0f, floor[0].v2);
}

TEST(GroundRebuild, FullThenDigRefillsOnlyTheOtherBuffer)
{
    CellMap map = MakeMap({"..x", "*..", "..."});
    MemoryBuffers buffers;
    Ground ground;
    ground.MarkDirty();
    EXPECT_TRUE(ground.RebuildIfDirty(SourceOf(map), buffers));
    EXPECT_FALSE(ground.RebuildIfDirty(SourceOf(map), buffers));
    EXPECT_EQ(1, buffers.locks[2]);
    EXPECT_EQ(1, ground.m_current);
    // Nine cells less one rock and one dug cell leave 7 earth tops, and the walls start behind
    // them at 7 * 4 = 28.
    EXPECT_EQ(7, ground.m_earthTops);
    EXPECT_EQ(28, ground.m_firstWallVertex);
    EXPECT_EQ(1, ground.m_rockTops);
    // Floor after the rock tops.
    EXPECT_FLOAT_EQ(300.0f, buffers.At(2, 5).x);
    EXPECT_EQ(0xFF778899u, buffers.At(2, 4).colour);
    EXPECT_EQ(0xFF445566u, buffers.At(2, 0).colour);

    map.cells[1 * 20 + 1] = 4 | 1;  // dug to the right of (0, 1)
    // A passage is stored in both cells, so the old cell gets bit 8 towards the new one, which has
    // bit 4 pointing back.
    map.cells[1 * 20 + 0] |= 8;
    // Setting the flag directly asks for a partial rebuild, whereas MarkDirty asks for a full one.
    // The rock buffer therefore keeps its single lock below, while the ground moves from buffer 1
    // to buffer 0.
    ground.m_dirty = true;
    ground.RebuildIfDirty(SourceOf(map), buffers);
    EXPECT_EQ(1, buffers.locks[2]);
    EXPECT_EQ(1, buffers.locks[0]);
    EXPECT_EQ(1, buffers.locks[1]);
    EXPECT_EQ(0, ground.m_current);
    EXPECT_EQ(6, ground.m_earthTops);
    EXPECT_EQ(24, ground.m_firstWallVertex);
}

TEST(GroundRebuild, EmptyListsKeepOrClearTheCounts)
{
    CellMap earth = MakeMap(Rows(4, 4, '.'));
    CellMap rock = MakeMap(Rows(4, 4, 'x'));
    MemoryBuffers buffers;
    Ground ground;
    ground.MarkDirty();
    ground.RebuildIfDirty(SourceOf(earth), buffers);
    EXPECT_EQ(16, ground.m_earthTops);
    // A later partial rebuild with nothing to draw keeps the buffer as it was.
    ground.Rebuild(SourceOf(rock), buffers, false);
    EXPECT_EQ(16, ground.m_earthTops);
    // A new level of rock only does not draw the previous level's ground.
    ground.MarkDirty();
    ground.RebuildIfDirty(SourceOf(rock), buffers);
    EXPECT_EQ(0, ground.m_earthTops);
    EXPECT_EQ(0, ground.m_walls);
    EXPECT_EQ(16, ground.m_rockTops);
}

TEST(GroundRebuild, ReadsAndRefillsTheGivenTemplateBlock)
{
    CellMap map = MakeMap({"..x.", "*..*", "....", "x**."});
    MemoryBuffers own, given;
    Ground reference;
    reference.MarkDirty();
    ASSERT_TRUE(reference.RebuildIfDirty(SourceOf(map), own));

    CellTemplates block;
    // Zeroed so that the comparison further down can only succeed if the rebuild has written the
    // templates into this block.
    memset(&block, 0, sizeof(block));
    Ground ground;
    // The ground keeps a pointer to the block and not a copy, so the block must live for as long
    // as the ground uses it.
    ground.UseTemplateBlock(&block);
    EXPECT_EQ(&block, ground.m_templates);
    ground.MarkDirty();
    ASSERT_TRUE(ground.RebuildIfDirty(SourceOf(map), given));
    // The full rebuild refilled the block for the level size ...
    CellTemplates expected;
    BuildCellTemplates(&expected, 4, 4);
    EXPECT_EQ(0, memcmp(&expected, &block, sizeof(block)));
    // ... and stamped the same geometry as a ground with its own templates.
    int count = 4 * ground.m_earthTops + 9 * ground.m_walls;
    ASSERT_EQ(4 * reference.m_earthTops + 9 * reference.m_walls, count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(0, memcmp(&own.At(reference.m_current, i), &given.At(ground.m_current, i), sizeof(GroundVertex)))
            << i;
    // A partial rebuild reads the block as it stands.
    block.v[SIDE_TOP][0].x += 7.0f;
    ground.Rebuild(SourceOf(map), given, false);
    EXPECT_FLOAT_EQ(own.At(reference.m_current, 0).x + 7.0f, given.At(ground.m_current, 0).x);
    ground.UseTemplateBlock(nullptr);
    EXPECT_NE(&block, ground.m_templates);
}
