// The level's ground as geometry, built from the cell map without a device:
// flat tops over earth (height h) and rock (2h), walls around dug cells, raised
// faces where rock meets lower ground, and a floor quad under the level
// (h = wallsScale x 100). Pieces are stamped from five small cell templates
// into vertex arrays that are drawn as indexed triangle strips.
//
// Bounds: no cell code yields more than GROUND_MAX_PIECES_PER_CELL pieces
// (four closed sides, four more for a closed pocket, four raised faces), so
// a 20 x 20 level fits the buffer sizes below. Writers never pass the
// capacity they are given; what does not fit is left out.
#pragma once

#include <stdint.h>

#include <vector>

// Ground vertex (VertexFormat 9, 32 bytes).
struct GroundVertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
    float u2, v2;
};
static_assert(sizeof(GroundVertex) == 32, "ground vertex is VertexFormat 9");

struct CellTemplateVertex
{
    float x, y, z;
    float u, v;
};

// Template sides (bits 16..23 of a piece code).
enum GroundSide
{
    SIDE_TOP = 0,
    SIDE_LEFT = 1,
    SIDE_RIGHT = 2,
    SIDE_LOWER = 3,
    SIDE_UPPER = 4,
};

// Piece kinds (bits 24..31): earth level, or raised by h to the rock level.
const uint32_t PIECE_EARTH = 0;
const uint32_t PIECE_ROCK = 1;

const int GROUND_TEMPLATE_COUNT = 5;
const int GROUND_TEMPLATE_VERTICES = 9;
const int GROUND_MAX_PIECES_PER_CELL = 12;
const int GROUND_MAX_CELLS = 20 * 20;
// The two ground buffers (earth tops then walls); an earth cell uses at most
// 4 + 4 x 9 vertices, a dug cell 12 x 9.
const int GROUND_BUFFER_VERTICES = GROUND_MAX_CELLS * GROUND_MAX_PIECES_PER_CELL * GROUND_TEMPLATE_VERTICES;
// The nine-vertex index buffer in patches (16 indices each); its largest
// index, 9 x patches - 1, fits 16 bits.
const int GROUND_WALL_PATCHES = GROUND_MAX_CELLS * GROUND_MAX_PIECES_PER_CELL;
// The quad index buffer in patches (6 indices each): rock tops and the floor.
const int GROUND_QUAD_PATCHES = 666;
// The rock buffer: four per rock top and the floor quad.
const int GROUND_ROCK_VERTICES = 2600;

// The block of templates: 5 x 9 vertices (template 0 uses the first 4).
struct CellTemplates
{
    CellTemplateVertex v[GROUND_TEMPLATE_COUNT][GROUND_TEMPLATE_VERTICES];
};

// 16-bit strip indices for patches of n x n cells ((n + 1)^2 vertices
// each), written one after another into out (room for patches x
// StripIndexCount(n)); gives the indices per patch (6 for n = 1, 16 for 2).
int BuildStripIndices(uint16_t* out, int n, int patches);
// Indices per patch of BuildStripIndices: 2n(n + 2); 0 for n < 1.
int StripIndexCount(int n);

// The five templates for a level of width x height cells.
void BuildCellTemplates(CellTemplates* block, int width, int height);

inline uint32_t MakePieceCode(int column, int row, int side, uint32_t kind)
{
    return (uint32_t)(column & 0xFF) | ((uint32_t)(row & 0xFF) << 8) | ((uint32_t)(side & 0xFF) << 16) | (kind << 24);
}
inline int PieceColumn(uint32_t code) { return (int)(code & 0xFF); }
inline int PieceRow(uint32_t code) { return (int)((code >> 8) & 0xFF); }
inline int PieceSide(uint32_t code) { return (int)((code >> 16) & 0xFF); }
inline uint32_t PieceKind(uint32_t code) { return code >> 24; }

// The three lists of one pass over the cells.
struct GroundPieces
{
    std::vector<uint32_t> rock;
    std::vector<uint32_t> earth;
    std::vector<uint32_t> walls;
};

// Fills pieces from the cell map (cells[y * stride + x], width x height
// cells used), row by row from row 0, column by column.
void CollectGroundPieces(const uint32_t* cells, int stride, int width, int height, GroundPieces* pieces);

// Stamps perPiece vertices of each piece's template into out; gives the
// vertices written, never more than capacity (whole pieces only).
int WriteGroundVertices(const std::vector<uint32_t>& pieces, const CellTemplates& templates, int width, int height,
                        GroundVertex* out, int capacity, uint32_t colour, int perPiece, float wallsScale);

// The floor quad under a level of width x height cells.
void WriteFloorQuad(GroundVertex* out, int width, int height, uint32_t colour);

// Where the ground's vertices go: the two ground buffers (0, 1) used in
// turn and the rock buffer (2). Lock gives room for count vertices from 0,
// or null.
class GroundBufferAccess
{
public:
    enum
    {
        ROCK_BUFFER = 2
    };
    virtual ~GroundBufferAccess() {}
    virtual int Capacity(int buffer) = 0;
    virtual GroundVertex* Lock(int buffer, int count) = 0;
    virtual void Unlock(int buffer) = 0;
};

// What a level gives the ground build.
struct GroundSource
{
    const uint32_t* cells = nullptr;
    int stride = 20;
    int width = 0;
    int height = 0;
    float wallsScale = 1.0f;
    uint32_t diffuseNonBlocking = 0;
    uint32_t diffuseBlocking = 0;
    uint32_t diffuseBackground = 0;
};

// The ground's state between frames: templates, the buffer in use, counts
// and the dirty flags.
class Ground
{
public:
    Ground();
    Ground(const Ground&) = delete;
    Ground& operator=(const Ground&) = delete;
    // Both flags set, the first wall vertex and the earth tops' base vertex 0.
    void MarkDirty();
    // Rebuilds from source: the ground buffer not in use gets earth tops and
    // walls (when there are any, or on a full rebuild, which also sets
    // empty counts to 0); a full rebuild also rebuilds the templates and
    // fills the rock buffer (rock tops then the floor quad).
    void Rebuild(const GroundSource& source, GroundBufferAccess& buffers, bool full);
    // Rebuilds when dirty (clearing both flags); true when it did.
    bool RebuildIfDirty(const GroundSource& source, GroundBufferAccess& buffers);
    // The template block the rebuild reads and a full rebuild refills: the
    // ground's own until a block is given (null returns to its own). The
    // block's contents are the caller's; it must outlive its use here.
    void UseTemplateBlock(CellTemplates* block);

    CellTemplates* m_templates;
    int m_current = 0;  // ground buffer in use (0 or 1)
    int m_earthTops = 0;
    int m_rockTops = 0;
    int m_walls = 0;
    int m_firstWallVertex = 0;
    int m_earthBaseVertex = 0;
    bool m_dirty = false;
    bool m_fullRebuild = false;

private:
    CellTemplates m_ownTemplates;
};
