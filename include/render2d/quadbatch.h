// The 2-D quad batcher: textured, coloured quads collected in system memory
// and drawn as indexed triangle lists through the render device's dynamic
// vertex buffers.
//
// Rules and limits:
// - Two fixed 4000-vertex arrays (screen space, world space) share one
//   pending count; at most 999 quads are ever pending, the reservation of
//   the 1000th draws the first 999.
// - A batch is Begin, reservations of the kind Begin chose, then Flush.
//   The one-quad helpers (AddQuadUV and everything built on it) run a batch
//   of their own and so discard quads reserved by a caller's open batch.
// - The batcher sets no render state and binds no texture: callers do that
//   before Flush (or before a one-quad helper).
// - The quad index buffer (6000 indices, 1000 quads) is made by the first
//   Begin after Init and belongs to the device; the batcher never releases
//   it. The dynamic vertex buffers belong to a QuadBufferSource (the
//   Application); the one of a frame is picked there.
// - A chunk whose buffer cannot be locked is skipped (not written, not drawn).
// Screen-space positions are back-buffer pixels. Main thread only.
//
// The Application holds one QuadBatch (beside one TextService, LensFlares
// and ConsoleView, which draw through it), calls Init once the device
// exists, and hands it its six buffers as a QuadBufferSource (or keeps a
// QuadVertexBuffers).
#pragma once

#include <stdint.h>

#include "renderdevice.h"

// VertexFormat 6, 28 bytes: the layout written into the screen buffers.
struct ScreenVertex
{
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

// VertexFormat 0, 24 bytes: the layout written into the world buffers.
struct WorldVertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
};

static_assert(sizeof(ScreenVertex) == 28, "screen vertex is the 28-byte format 6 layout");
static_assert(sizeof(WorldVertex) == 24, "world vertex is the 24-byte format 0 layout");

// Hands the batcher this frame's dynamic vertex buffer of each format: the
// handle goes to *out, which is returned.
class QuadBufferSource
{
public:
    virtual VertexBufferHandle* GetScreenQuadVB(VertexBufferHandle* out) = 0;
    virtual VertexBufferHandle* GetWorldQuadVB(VertexBufferHandle* out) = 0;

protected:
    ~QuadBufferSource() {}
};

// The six dynamic buffers (three per format, 3000 vertices each), picked by
// the frame counter of CoreServices::m_timer modulo 3 (frame 0 while there
// is no timer), so that a buffer written in one frame is written again only
// three frames later.
class QuadVertexBuffers : public QuadBufferSource
{
public:
    enum
    {
        BUFFER_COUNT = 3,
        BUFFER_VERTICES = 3000,
    };

    QuadVertexBuffers();
    // Creates all six on device; false (the device logs the cause) when one
    // fails, the others stay made.
    bool Create(RenderDevice* device);
    // Releases the six on device; every handle becomes -1.
    void Release(RenderDevice* device);

    VertexBufferHandle* GetScreenQuadVB(VertexBufferHandle* out) override;
    VertexBufferHandle* GetWorldQuadVB(VertexBufferHandle* out) override;

    VertexBufferHandle m_screen[BUFFER_COUNT];
    VertexBufferHandle m_world[BUFFER_COUNT];
};

class QuadBatch
{
public:
    enum
    {
        ARRAY_VERTICES = 4000,
        INDEXED_QUADS = 1000,
        INDEX_COUNT = 6 * INDEXED_QUADS,
        SCREEN_FORMAT = 6,
        WORLD_FORMAT = 0,
    };

    QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    // Binds the batcher to a device and its buffers; forgets the index
    // buffer of an earlier device and anything pending.
    void Init(RenderDevice* device, QuadBufferSource* buffers);

    // Nonzero format: screen space; 0: world space. Drops what is pending,
    // makes the index buffer when there is none, picks this frame's buffer.
    void Begin(int format);
    // The next four vertices of the screen (world) array, counted as
    // pending; the caller fills all four.
    ScreenVertex* ReserveQuad();
    WorldVertex* ReserveWorldQuad();
    // A screen square of half size h around (cx, cy), texture (0,0)..(1,1),
    // z 0, rhw 0.5.
    void AddSprite(float cx, float cy, float h, uint32_t colour);
    // Draws what is pending; no device call when nothing is.
    void Flush();

    // One screen quad drawn at once (its own Begin and Flush): corners A, B,
    // C, D as x, y pairs stored in the order A, B, D, C; uv the four texture
    // pairs of A, B, C, D; rhw 0.1.
    void AddQuadUV(const float* corners, const float* uv, float z, uint32_t colour);
    // Texture A (0, 1), B (0, 0), C (1, 1), D (1, 0), z 0.
    void AddQuad(const float* corners, uint32_t colour);
    // The rectangle x0, y0 .. x1, y1 with (0, 0) at x0, y0 and (1, 1) at x1, y1.
    void AddRect(float x0, float y0, float x1, float y1, uint32_t colour);
    void AddRectUV(float x0, float y0, float tu0, float tv0, float x1, float y1, float tu1, float tv1, uint32_t colour);
    void AddSquare(float cx, float cy, float h, uint32_t colour);

    int PendingVertices() const { return m_pending; }
    IndexBufferHandle IndexBuffer() const { return m_indexBuffer; }
    RenderDevice* Device() const { return m_device; }

private:
    void CreateIndexBuffer();
    void DrawPending();
    void* Reserve(void* array, int stride);

    RenderDevice* m_device;
    QuadBufferSource* m_buffers;
    ScreenVertex m_screenVertices[ARRAY_VERTICES];
    WorldVertex m_worldVertices[ARRAY_VERTICES];
    int32_t m_pending;
    IndexBufferHandle m_indexBuffer;
    VertexBufferHandle m_currentBuffer;
    const uint8_t* m_source;
    int m_stride;
};
