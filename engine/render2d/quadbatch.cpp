// The quad batcher and the frame-rotated dynamic buffers it draws through.
#include "quadbatch.h"

#include <string.h>

#include "coreservices.h"
#include "frametimer.h"

namespace {
// The slot follows the frame counter modulo BUFFER_COUNT, so screen and world buffers asked for
// during one count share a slot, and the next count moves on to the next pair. Without a timer
// slot 0 is used.
int FrameSlot()
{
    FrameTimer* timer = coreServices->m_timer;
    return timer ? (int)(timer->m_frameCount % QuadVertexBuffers::BUFFER_COUNT) : 0;
}

int Min(int a, int b) { return a < b ? a : b; }
}  // namespace

QuadVertexBuffers::QuadVertexBuffers()
{
    // -1 marks a slot without a buffer; Release tests for it.
    for (int i = 0; i < BUFFER_COUNT; ++i)
        m_screen[i] = m_world[i] = -1;
}

bool QuadVertexBuffers::Create(RenderDevice* device)
{
    // The calls are joined with &=, which does not short-circuit, so the remaining buffers are
    // still requested after a failure. A false result can therefore leave some buffers made, which
    // Release gives back.
    bool ok = true;
    for (int i = 0; i < BUFFER_COUNT; ++i) {
        ok &= device->CreateVertexBuffer(&m_screen[i], QuadBatch::SCREEN_FORMAT, BUFFER_VERTICES, VB_DYNAMIC);
        ok &= device->CreateVertexBuffer(&m_world[i], QuadBatch::WORLD_FORMAT, BUFFER_VERTICES, VB_DYNAMIC);
    }
    return ok;
}

void QuadVertexBuffers::Release(RenderDevice* device)
{
    for (int i = 0; i < BUFFER_COUNT; ++i) {
        if (m_screen[i] >= 0)
            device->ReleaseVertexBuffer(&m_screen[i]);
        if (m_world[i] >= 0)
            device->ReleaseVertexBuffer(&m_world[i]);
        // Resetting the handles makes a second Release do nothing.
        m_screen[i] = m_world[i] = -1;
    }
}

VertexBufferHandle* QuadVertexBuffers::GetScreenQuadVB(VertexBufferHandle* out)
{
    *out = m_screen[FrameSlot()];
    return out;
}

VertexBufferHandle* QuadVertexBuffers::GetWorldQuadVB(VertexBufferHandle* out)
{
    *out = m_world[FrameSlot()];
    return out;
}

QuadBatch::QuadBatch()
    : m_device(nullptr), m_buffers(nullptr), m_pending(0), m_indexBuffer(-1), m_currentBuffer(-1),
      m_source((const uint8_t*)m_screenVertices), m_stride(sizeof(ScreenVertex))
{
}

void QuadBatch::Init(RenderDevice* device, QuadBufferSource* buffers)
{
    m_device = device;
    m_buffers = buffers;
    m_pending = 0;
    // No index buffer is made here; the negative handle makes the next Begin create it.
    m_indexBuffer = -1;
    m_currentBuffer = -1;
}

// Quad a has the triangles (4a+1, 4a+2, 4a) and (4a, 4a+2, 4a+3). A buffer
// that cannot be locked is given back, so that the next Begin tries again
// instead of drawing through indices never written.
void QuadBatch::CreateIndexBuffer()
{
    if (!m_device->CreateIndexBuffer(&m_indexBuffer, INDEX_COUNT, false))
        return;
    uint16_t* index = (uint16_t*)m_device->LockIndexBuffer(&m_indexBuffer, 0, 0, 0);
    if (!index) {
        m_device->ReleaseIndexBuffer(&m_indexBuffer);
        m_indexBuffer = -1;
        return;
    }
    for (int a = 0; a < INDEXED_QUADS; ++a) {
        // For a = 2, v is 8 and the six indices are 9, 10, 8, 8, 10, 11. Indices are 16 bits wide,
        // so INDEXED_QUADS must not exceed 16384, where the last vertex is 65535.
        uint16_t v = (uint16_t)(4 * a);
        uint16_t* q = index + 6 * a;
        q[0] = (uint16_t)(v + 1);
        q[1] = (uint16_t)(v + 2);
        q[2] = v;
        q[3] = v;
        q[4] = (uint16_t)(v + 2);
        q[5] = (uint16_t)(v + 3);
    }
    m_device->UnlockIndexBuffer(&m_indexBuffer);
}

void QuadBatch::Begin(int format)
{
    // Quads still pending are dropped, not drawn, so a caller must Flush before it begins another
    // step.
    m_pending = 0;
    if (!m_device)
        return;
    if (m_indexBuffer < 0)
        CreateIndexBuffer();
    m_currentBuffer = -1;
    if (format != 0) {
        if (m_buffers)
            m_buffers->GetScreenQuadVB(&m_currentBuffer);
        // DrawPending copies from m_source in steps of m_stride, so the format given here must
        // match the Reserve function used afterwards: ReserveQuad after a nonzero format,
        // ReserveWorldQuad after 0.
        m_source = (const uint8_t*)m_screenVertices;
        m_stride = sizeof(ScreenVertex);
    } else {
        if (m_buffers)
            m_buffers->GetWorldQuadVB(&m_currentBuffer);
        m_source = (const uint8_t*)m_worldVertices;
        m_stride = sizeof(WorldVertex);
    }
}

// Chunks as large as the room behind the buffer's append cursor; a full
// buffer restarts at vertex 0. A buffer without room at all (none was made)
// ends the step rather than looping.
void QuadBatch::DrawPending()
{
    if (m_pending < 3 || !m_device) {
        m_pending = 0;
        return;
    }
    m_device->SetVertexBuffer(&m_currentBuffer);
    int capacityQuads = m_device->GetVertexCapacity(&m_currentBuffer) / 4;
    int remaining = m_pending / 4;
    const uint8_t* source = m_source;
    while (remaining > 0) {
        // With 10 quads pending and 24 free vertices, n is 6 and the other 4 wait for the next
        // pass.
        int n = Min(m_device->GetFreeVertexCount(&m_currentBuffer) / 4, remaining);
        if (n <= 0)
            n = Min(capacityQuads, remaining);
        if (n <= 0)
            break;
        int first = 0;
        void* room = m_device->LockVertexBufferAppend(&m_currentBuffer, 4 * n, &first);
        if (room) {
            memcpy(room, source, (size_t)(4 * n) * (size_t)m_stride);
            m_device->UnlockVertexBuffer(&m_currentBuffer);
            // The indices count from 0 within a chunk; first, the place where the lock put the
            // chunk, is handed over as their base.
            m_device->SetIndices(&m_indexBuffer, first);
            m_device->DrawIndexedPrimitive(PRIM_TRIANGLELIST, 0, 4 * n, 0, 2 * n);
        }
        // The source advances even when the lock failed: that chunk is skipped, and the loop still
        // ends.
        source += (size_t)(4 * n) * (size_t)m_stride;
        remaining -= n;
    }
    m_pending = 0;
}

void QuadBatch::Flush()
{
    if (m_pending != 0)
        DrawPending();
}

void* QuadBatch::Reserve(void* array, int stride)
{
    // The array is drawn as soon as a new quad would reach its end. If ARRAY_VERTICES were 16, the
    // quad at 8 would fit, while the next (12 + 4) would first draw the 12 and then start again at
    // 0.
    if (m_pending + 4 >= ARRAY_VERTICES)
        DrawPending();
    void* slot = (uint8_t*)array + (size_t)m_pending * (size_t)stride;
    // The quad counts as pending before it is written, so the caller must fill all four vertices
    // before the next Reserve or Flush.
    m_pending += 4;
    return slot;
}

ScreenVertex* QuadBatch::ReserveQuad() { return (ScreenVertex*)Reserve(m_screenVertices, sizeof(ScreenVertex)); }

WorldVertex* QuadBatch::ReserveWorldQuad() { return (WorldVertex*)Reserve(m_worldVertices, sizeof(WorldVertex)); }

void QuadBatch::AddSprite(float cx, float cy, float h, uint32_t colour)
{
    // There is no Begin or Flush here, so sprites between a caller's own pair share a batch. h is
    // half the side: centre (10, 20) with h = 4 spans (6, 16) to (14, 24).
    ScreenVertex* v = ReserveQuad();
    v[0] = ScreenVertex{cx - h, cy - h, 0.0f, 0.5f, colour, 0.0f, 0.0f};
    v[1] = ScreenVertex{cx + h, cy - h, 0.0f, 0.5f, colour, 1.0f, 0.0f};
    v[2] = ScreenVertex{cx + h, cy + h, 0.0f, 0.5f, colour, 1.0f, 1.0f};
    v[3] = ScreenVertex{cx - h, cy + h, 0.0f, 0.5f, colour, 0.0f, 1.0f};
}

void QuadBatch::AddQuadUV(const float* corners, const float* uv, float z, uint32_t colour)
{
    // Corners arrive in the zigzag order A, B, C, D, but the index buffer splits a quad along
    // vertices 0 and 2, so they must go in around the outline.
    static const int ORDER[4] = {0, 1, 3, 2};  // A, B, D, C
    // This begins and flushes its own step, so calling it between a caller's Begin and Flush
    // discards the quads waiting there.
    Begin(SCREEN_FORMAT);
    ScreenVertex* v = ReserveQuad();
    for (int i = 0; i < 4; ++i) {
        int c = ORDER[i];
        v[i] = ScreenVertex{corners[2 * c], corners[2 * c + 1], z, 0.1f, colour, uv[2 * c], uv[2 * c + 1]};
    }
    Flush();
}

void QuadBatch::AddQuad(const float* corners, uint32_t colour)
{
    static const float UV[8] = {0, 1, 0, 0, 1, 1, 1, 0};
    AddQuadUV(corners, UV, 0.0f, colour);
}

void QuadBatch::AddRect(float x0, float y0, float x1, float y1, uint32_t colour)
{
    AddRectUV(x0, y0, 0.0f, 0.0f, x1, y1, 1.0f, 1.0f, colour);
}

void QuadBatch::AddRectUV(float x0, float y0, float tu0, float tv0, float x1, float y1, float tu1, float tv1,
                          uint32_t colour)
{
    // Left side first, then right, each from y1 to y0: the A, B, C, D order AddQuadUV expects,
    // with uv listed the same way.
    const float corners[8] = {x0, y1, x0, y0, x1, y1, x1, y0};
    const float uv[8] = {tu0, tv1, tu0, tv0, tu1, tv1, tu1, tv0};
    AddQuadUV(corners, uv, 0.0f, colour);
}

void QuadBatch::AddSquare(float cx, float cy, float h, uint32_t colour)
{
    AddRect(cx - h, cy - h, cx + h, cy + h, colour);
}
