/*
 * Turns the level's cell codes into the vertices and strip indices of the ground.
 * CollectGroundPieces sorts cells into rock tops, earth tops and walls, and WriteGroundVertices
 * stamps a cell template for each piece. Ground holds the templates and the draw counts: rock and
 * floor go to one buffer on a full rebuild, while earth and walls alternate between two others.
 * MarkDirty requests a full rebuild, which happens at the next RebuildIfDirty.
 */
#include "ground.h"

#include <string.h>

#include "units.h"

// Each of the n rows takes 2 * (n + 1) indices plus 2 joining ones, so n = 1 gives 6 and n = 2
// gives 16.
int StripIndexCount(int n) { return n < 1 ? 0 : 2 * n * (n + 2); }

// Joins all patches into one triangle strip and returns the index count of a single patch. With n
// = 1 the first patch is 0, 2, 1, 3, 3, 4 and the second starts at 4. The buffer must hold patches
// * StripIndexCount(n) indices.
int BuildStripIndices(uint16_t* out, int n, int patches)
{
    if (n < 1 || patches < 1)
        return 0;
    int emitted = 0;
    int s = 0;
    for (int patch = 0; patch < patches; ++patch) {
        for (int row = 0; row < n; ++row) {
            for (int k = 0; k <= n; ++k) {
                out[emitted++] = (uint16_t)s;
                out[emitted++] = (uint16_t)(s + n + 1);
                s += 1;
            }
            // Repeating the last index and then naming the first of the next row yields triangles
            // without area, which move the strip on without drawing.
            out[emitted++] = (uint16_t)(s + n);
            out[emitted++] = (uint16_t)s;
        }
        // Skips the patch's last vertex row, which starts no strip row. The final joining index is
        // then rewritten to point at the next patch's first vertex.
        s += n + 1;
        out[emitted - 1] = (uint16_t)s;
    }
    return emitted / patches;
}

namespace {

void SetTemplateVertex(CellTemplateVertex& v, float x, float y, float z, float u, float tv)
{
    v.x = x;
    v.y = y;
    v.z = z;
    v.u = u;
    v.v = tv;
}

// A wall template: outer index i, inner k (the stored order); reversed
// inner walks d = 2, 1, 0. place gives the position of (i, inner value).
template <typename Place>
void BuildWall(CellTemplateVertex* out, bool reversed, Place place)
{
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            // Reversing the inner order flips the triangle winding, so that opposite walls of a
            // cell face opposite ways. The texture coordinate follows the position and not the
            // slot.
            int inner = reversed ? 2 - k : k;
            float x, y, z;
            place(i, inner, x, y, z);
            SetTemplateVertex(out[i * 3 + k], x, y, z, 0.5f * i, 0.5f * inner);
        }
}

}  // namespace

// The level size affects only the texture coordinates of the top, which spread one image over the
// whole level. A size below 1 counts as 1 to avoid dividing by zero.
void BuildCellTemplates(CellTemplates* block, int width, int height)
{
    memset(block, 0, sizeof(*block));
    float w = width > 0 ? (float)width : 1.0f;
    float h = height > 0 ? (float)height : 1.0f;
    CellTemplateVertex* top = block->v[SIDE_TOP];
    for (int zi = 0; zi < 2; ++zi)
        for (int xi = 0; xi < 2; ++xi) {
            float x = CELL_SIZE * xi, z = CELL_SIZE * zi;
            SetTemplateVertex(top[zi * 2 + xi], x, CELL_SIZE, z, x / (w * CELL_SIZE), 1.0f - z / (h * CELL_SIZE));
        }
    // Moves the middle vertex of each wall about 6.67 units into the cell, so the walls are not
    // flat.
    const float bulge = 5.0f + 5.0f / 3.0f;
    BuildWall(block->v[SIDE_LEFT], true, [&](int i, int d, float& x, float& y, float& z) {
        x = (i == 1 && d == 1) ? bulge : 0.0f;
        y = INNER_HALF_CELL * d + 0.1f;
        z = HALF_CELL * i + 0.1f;
    });
    BuildWall(block->v[SIDE_RIGHT], false, [&](int i, int j, float& x, float& y, float& z) {
        x = (i == 1 && j == 1) ? CELL_SIZE - bulge : CELL_SIZE;
        y = INNER_HALF_CELL * j + 0.1f;
        z = HALF_CELL * i + 0.1f;
    });
    BuildWall(block->v[SIDE_LOWER], true, [&](int i, int d, float& x, float& y, float& z) {
        x = INNER_HALF_CELL * d + 0.05f;
        y = HALF_CELL * i + 0.05f;
        z = (i == 1 && d == 1) ? bulge : 0.0f;
    });
    BuildWall(block->v[SIDE_UPPER], false, [&](int i, int j, float& x, float& y, float& z) {
        x = INNER_HALF_CELL * j;
        y = HALF_CELL * i;
        z = (i == 1 && j == 1) ? CELL_SIZE - bulge : CELL_SIZE;
    });
}

namespace {

bool IsRock(uint32_t code) { return (code & 0x80) != 0; }

// Bits 1, 2, 4 and 8 mean that the lower, upper, left or right side is open and needs no wall. At
// the map edge the wall is added whatever the bit says.
void AddCellWalls(uint32_t c, int x, int y, int width, int height, std::vector<uint32_t>& walls)
{
    if (y == 0 || !(c & 1))
        walls.push_back(MakePieceCode(x, y, SIDE_LOWER, PIECE_EARTH));
    if (y == height - 1 || !(c & 2))
        walls.push_back(MakePieceCode(x, y, SIDE_UPPER, PIECE_EARTH));
    if (x == 0 || !(c & 4))
        walls.push_back(MakePieceCode(x, y, SIDE_LEFT, PIECE_EARTH));
    if (x == width - 1 || !(c & 8))
        walls.push_back(MakePieceCode(x, y, SIDE_RIGHT, PIECE_EARTH));
    if (c & 0x10) {
        walls.push_back(MakePieceCode(x, y, SIDE_LOWER, PIECE_EARTH));
        walls.push_back(MakePieceCode(x, y, SIDE_UPPER, PIECE_EARTH));
        walls.push_back(MakePieceCode(x, y, SIDE_LEFT, PIECE_EARTH));
        walls.push_back(MakePieceCode(x, y, SIDE_RIGHT, PIECE_EARTH));
    }
}

}  // namespace

// A rock cell yields only its top. Any other cell yields an earth top or its walls, and also a
// rock wall on each side that touches rock, which WriteGroundVertices raises by one cell. The
// lists are cleared first, so pieces can be reused.
void CollectGroundPieces(const uint32_t* cells, int stride, int width, int height, GroundPieces* pieces)
{
    pieces->rock.clear();
    pieces->earth.clear();
    pieces->walls.clear();
    auto cell = [&](int x, int y) { return cells[y * stride + x]; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t c = cell(x, y);
            if (IsRock(c)) {
                pieces->rock.push_back(MakePieceCode(x, y, SIDE_TOP, PIECE_ROCK));
                continue;
            }
            if (c == 0)
                pieces->earth.push_back(MakePieceCode(x, y, SIDE_TOP, PIECE_EARTH));
            else
                AddCellWalls(c, x, y, width, height, pieces->walls);
            if (y > 0 && IsRock(cell(x, y - 1)))
                pieces->walls.push_back(MakePieceCode(x, y, SIDE_LOWER, PIECE_ROCK));
            if (y < height - 1 && IsRock(cell(x, y + 1)))
                pieces->walls.push_back(MakePieceCode(x, y, SIDE_UPPER, PIECE_ROCK));
            if (x > 0 && IsRock(cell(x - 1, y)))
                pieces->walls.push_back(MakePieceCode(x, y, SIDE_LEFT, PIECE_ROCK));
            if (x < width - 1 && IsRock(cell(x + 1, y)))
                pieces->walls.push_back(MakePieceCode(x, y, SIDE_RIGHT, PIECE_ROCK));
        }
}

// Returns the number of vertices written, always whole pieces. It stops at the first piece that
// does not fit or has no template, so the pieces after it are dropped as well.
int WriteGroundVertices(const std::vector<uint32_t>& pieces, const CellTemplates& templates, int width, int height,
                        GroundVertex* out, int capacity, uint32_t colour, int perPiece, float wallsScale)
{
    if (perPiece < 1 || perPiece > GROUND_TEMPLATE_VERTICES || width < 1 || height < 1)
        return 0;
    int written = 0;
    for (uint32_t code : pieces) {
        int side = PieceSide(code);
        if (side >= GROUND_TEMPLATE_COUNT || written + perPiece > capacity)
            break;
        float c = (float)PieceColumn(code), r = (float)PieceRow(code);
        float lift = PieceKind(code) == PIECE_ROCK ? CELL_SIZE * wallsScale : 0.0f;
        for (int i = 0; i < perPiece; ++i) {
            const CellTemplateVertex& p = templates.v[side][i];
            GroundVertex& v = out[written++];
            v.x = CELL_SIZE * c + p.x;
            v.y = lift + wallsScale * p.y;
            v.z = CELL_SIZE * r + p.z;
            v.colour = colour;
            // Shifts the template's coordinates by the cell's share of the level: column 5 of 20
            // adds 0.25 to u, and row 3 of 10 takes 0.3 from v.
            v.u = v.u2 = c / width + p.u;
            v.v = v.v2 = p.v - r / height;
        }
    }
    return written;
}

void WriteFloorQuad(GroundVertex* out, int width, int height, uint32_t colour)
{
    float w = (float)width, h = (float)height;
    // The second coordinate set is shortened along the smaller side so that its texture keeps its
    // proportions. A 20 by 10 level gets su = 1 and sv = 0.5.
    float su = 1.0f, sv = 1.0f;
    if (width > height)
        sv = h / w;
    else if (width < height)
        su = w / h;
    const float corner[4][4] = {
        {0, 0, 0, 1}, {CELL_SIZE * w, 0, 1, 1}, {0, CELL_SIZE * h, 0, 0}, {CELL_SIZE * w, CELL_SIZE * h, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        GroundVertex& v = out[i];
        v.x = corner[i][0];
        v.y = 0.0f;
        v.z = corner[i][1];
        v.colour = colour;
        v.u = corner[i][2];
        v.v = corner[i][3];
        v.u2 = su * v.u;
        v.v2 = sv * v.v;
    }
}

Ground::Ground() : m_templates(&m_ownTemplates) { BuildCellTemplates(&m_ownTemplates, 1, 1); }

// The block stays the caller's and must live as long as it is in use. It is not filled here but by
// the next full rebuild, which writes into it.
void Ground::UseTemplateBlock(CellTemplates* block) { m_templates = block ? block : &m_ownTemplates; }

void Ground::MarkDirty()
{
    m_dirty = true;
    m_fullRebuild = true;
    m_firstWallVertex = 0;
    m_earthBaseVertex = 0;
}

namespace {

int MinInt(int a, int b) { return a < b ? a : b; }

// Rock tops then the floor quad; gives the rock tops written.
int FillRockBuffer(const GroundPieces& pieces, const GroundSource& source, const CellTemplates& templates,
                   GroundBufferAccess& buffers)
{
    int capacity = buffers.Capacity(GroundBufferAccess::ROCK_BUFFER);
    // The floor is drawn from patch rockTops of the quad index buffer.
    int tops = MinInt((int)pieces.rock.size(), MinInt((capacity - 4) / 4, GROUND_QUAD_PATCHES - 1));
    if (tops < 0)
        return 0;
    // Four more vertices than the tops need, for the floor quad that follows them.
    int count = 4 * tops + 4;
    GroundVertex* out = buffers.Lock(GroundBufferAccess::ROCK_BUFFER, count);
    if (!out)
        return 0;
    std::vector<uint32_t> rock(pieces.rock.begin(), pieces.rock.begin() + tops);
    WriteGroundVertices(rock, templates, source.width, source.height, out, 4 * tops, source.diffuseBlocking, 4,
                        source.wallsScale);
    WriteFloorQuad(out + 4 * tops, source.width, source.height, source.diffuseBackground);
    buffers.Unlock(GroundBufferAccess::ROCK_BUFFER);
    return tops;
}

}  // namespace

// A partial rebuild leaves the templates, rock tops and floor alone and renews only earth and
// walls.
void Ground::Rebuild(const GroundSource& source, GroundBufferAccess& buffers, bool full)
{
    if (!source.cells || source.width < 1 || source.height < 1)
        return;
    GroundPieces pieces;
    CollectGroundPieces(source.cells, source.stride, source.width, source.height, &pieces);
    if (full) {
        BuildCellTemplates(m_templates, source.width, source.height);
        m_rockTops = FillRockBuffer(pieces, source, *m_templates, buffers);
    }
    // With nothing to write, a full rebuild zeroes the counts so that pieces of the former level
    // are not drawn. A partial one keeps the last mesh.
    if (pieces.earth.empty() && pieces.walls.empty()) {
        if (full)
            m_earthTops = m_walls = m_firstWallVertex = 0;
        return;
    }
    // Writes to the buffer that is not current, so the mesh in use stays whole until the new one
    // is complete.
    int next = 1 - m_current;
    int capacity = buffers.Capacity(next);
    int earth = MinInt((int)pieces.earth.size(), MinInt(capacity / 4, GROUND_QUAD_PATCHES));
    // Earth tops are served first and walls share what is left: with capacity 1000 and 200 earth
    // tops, 200 vertices remain, enough for 22 walls.
    int walls = MinInt((int)pieces.walls.size(), MinInt((capacity - 4 * earth) / 9, GROUND_WALL_PATCHES));
    int count = 4 * earth + 9 * walls;
    GroundVertex* out = count > 0 ? buffers.Lock(next, count) : nullptr;
    // If the lock fails, the old buffer and its counts stay in force.
    if (!out)
        return;
    pieces.earth.resize(earth);
    pieces.walls.resize(walls);
    WriteGroundVertices(pieces.earth, *m_templates, source.width, source.height, out, 4 * earth,
                        source.diffuseNonBlocking, 4, source.wallsScale);
    WriteGroundVertices(pieces.walls, *m_templates, source.width, source.height, out + 4 * earth, 9 * walls,
                        source.diffuseNonBlocking, 9, source.wallsScale);
    buffers.Unlock(next);
    // The buffer index and counts change together, after Unlock, because the counts describe the
    // contents of that one buffer.
    m_current = next;
    m_earthTops = earth;
    m_walls = walls;
    m_firstWallVertex = 4 * earth;
}

// True means that a rebuild was run, even one that returned early. After a full rebuild, later
// ones are partial until MarkDirty is called again.
bool Ground::RebuildIfDirty(const GroundSource& source, GroundBufferAccess& buffers)
{
    if (!m_dirty)
        return false;
    m_dirty = false;
    Rebuild(source, buffers, m_fullRebuild);
    m_fullRebuild = false;
    return true;
}
