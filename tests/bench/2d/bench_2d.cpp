// Draws 10,000 textured quads a frame, and 2,000 characters of text a frame,
// two ways on one device in alternating rounds: through the quad batch (and
// PrintText), and as the fewest raw Direct3D 8 calls that draw the same
// quads (one dynamic buffer written in place with no-overwrite locks and a
// discard when it wraps, one static quad index buffer). Prints the frame
// rates and their ratios. Usage: bench_2d [frames].
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "bench_support.h"
#include "render_probe.h"
#include "enginecore.h"
#include "frametimer.h"
#include "quadbatch.h"
#include "renderdevice.h"
#include "stringkvx.h"
#include "text.h"
#include "process_end.h"

namespace {

// Times the engine's 2-D drawing against hand-written Direct3D 8 calls that put the same quads on
// the screen. main opens the window, the device and the engine services, then runs two
// comparisons, first coloured grid quads and then shadowed text. Before each one an engine frame
// is drawn so that its texture can be read back from the device and bound by the raw path. Both
// paths share one device, so raw frames set their states themselves and the engine's states are
// sent again before its turn. The run fails if any path reports a rate of zero.
const int WIDTH = 640;
const int HEIGHT = 480;
const int QUADS = 10000;
const int TEXT_LINES = 40;
const int LINE_CHARS = 50;
const int WARM_UP_FRAMES = 5;
const int ROUNDS = 5;
const int RAW_VERTICES = QuadVertexBuffers::BUFFER_VERTICES;
// The most quads one lock may cover. The subtracted vertex matches the strict bound in RawQuads,
// where a chunk must end before the last vertex: a buffer of 1000 vertices would give 249 quads,
// or 996 vertices.
const int RAW_CHUNK_QUADS = (RAW_VERTICES - 1) / 4;
// The format must describe ScreenVertex field by field: transformed position with rhw, then the
// colour, then one pair of texture coordinates.
const DWORD SCREEN_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Quad i of the 100 x 100 grid of 4 x 4 pixel quads.
void GridQuad(int i, ScreenVertex* v)
{
    // Quad 205 is column 5 of row 2, at x = 120 and y = 48. The whole grid ends at 500 by 440,
    // inside the window, so nothing is clipped.
    float x = (float)(i % 100) * 4.0f + 100.0f, y = (float)(i / 100) * 4.0f + 40.0f;
    // The product wraps as unsigned arithmetic and its low 24 bits become the colour, which gives
    // neighbouring quads different colours. The top byte keeps alpha full.
    uint32_t c = 0xFF000000u | (uint32_t)(i * 2654435761u & 0x00FFFFFFu);
    // The corners run from the top left through top right and bottom right to bottom left. The
    // index pattern in MakeRawBuffers relies on this order.
    v[0] = ScreenVertex{x, y, 0, 1, c, 0, 0};
    v[1] = ScreenVertex{x + 4, y, 0, 1, c, 1, 0};
    v[2] = ScreenVertex{x + 4, y + 4, 0, 1, c, 1, 1};
    v[3] = ScreenVertex{x, y + 4, 0, 1, c, 0, 1};
}

// The text of line k: printable characters, no colour codes.
void TextLine(int k, char* out)
{
    // The remainder is 0 to 57, so the characters run from 'A' to 'z'. The buffer needs LINE_CHARS
    // + 1 bytes for the terminator.
    for (int i = 0; i < LINE_CHARS; ++i)
        out[i] = (char)('A' + (k * 7 + i * 3) % 58);
    out[LINE_CHARS] = 0;
}

// The glyph and shadow quads PrintTextPixels draws for the text lines at
// scale 1, in its order.
std::vector<ScreenVertex> TextQuads(const Font& font)
{
    std::vector<ScreenVertex> quads;
    char line[LINE_CHARS + 1];
    for (int k = 0; k < TEXT_LINES; ++k) {
        TextLine(k, line);
        // The start and the 11-pixel line step must equal those in EngineTextFrame, or the two
        // paths would draw different pictures.
        float x = 10.0f, y = 10.0f + 11.0f * (float)k;
        for (const char* p = line; *p; ++p) {
            // A glyph entry holds left, top, right and bottom as texture coordinates. The unsigned
            // cast keeps character codes above 127 from becoming negative before FIRST_CODE is
            // subtracted.
            const float* g = font.glyphs[(unsigned char)*p - Font::FIRST_CODE];
            // The coordinates are fractions of the texture, so multiplying by its size gives the
            // glyph's width and height in pixels.
            float w = (g[2] - g[0]) * (float)font.textureWidth, h = (g[3] - g[1]) * (float)font.textureHeight;
            // The shadow comes first, moved by a tenth of the glyph's size, and the glyph second.
            // With no depth test the later quad covers the earlier one. The half pixel lines
            // texels up with Direct3D 8 pixel centres.
            float corners[2][2] = {{x - 0.5f + 0.1f * w, y - 0.5f + 0.1f * h}, {x - 0.5f, y - 0.5f}};
            uint32_t colours[2] = {0xFF000000u, 0xFFFFFFFFu};
            for (int q = 0; q < 2; ++q) {
                float x0 = corners[q][0], y0 = corners[q][1];
                quads.push_back(ScreenVertex{x0, y0, 0.1f, 0.1f, colours[q], g[0], g[1]});
                quads.push_back(ScreenVertex{x0 + w, y0, 0.1f, 0.1f, colours[q], g[2], g[1]});
                quads.push_back(ScreenVertex{x0 + w, y0 + h, 0.1f, 0.1f, colours[q], g[2], g[3]});
                quads.push_back(ScreenVertex{x0, y0 + h, 0.1f, 0.1f, colours[q], g[0], g[3]});
            }
            x += w;
        }
    }
    return quads;
}

// Bundles what the engine frames need. It owns none of it: main creates the objects and releases
// them after the timing.
struct Engine2d
{
    RenderDevice* device;
    QuadVertexBuffers* buffers;
    QuadBatch* batch;
    TextService* text;
    TextureHandle* texture;
    FrameTimer* timer;
};

struct Raw2d
{
    IDirect3DDevice8* device;
    IDirect3DVertexBuffer8* vb;
    IDirect3DIndexBuffer8* ib;
    IDirect3DBaseTexture8* texture;
    // The next free vertex in vb. It carries over from frame to frame, so a new frame goes on
    // behind the last one and does not restart the buffer.
    int cursor;
};

void BeginEngineFrame(Engine2d& e, TextureHandle* texture)
{
    // The bench runs no game loop, so the frame count is stepped by hand for each engine frame.
    ++e.timer->m_frameCount;
    e.device->BeginScene();
    // The same target and colour are cleared in RawFrame, so clearing costs both paths alike.
    e.device->Clear(CLEAR_TARGET, 0xFF203040u);
    e.device->SetTextureStageOp(0, 1, 3);
    e.device->SetTextureStageOp(0, 0, 3);
    e.device->SetTexture(0, texture, -1.0f);
}

void EndEngineFrame(Engine2d& e)
{
    e.device->EndScene();
    e.device->Present();
}

// GridQuad writes straight into the room the batch hands out, so there is no copy in between.
// Flush comes before the scene ends, so that quads still waiting are drawn in this frame.
void EngineQuadFrame(Engine2d& e)
{
    BeginEngineFrame(e, e.texture);
    e.batch->Begin(6);
    for (int i = 0; i < QUADS; ++i)
        GridQuad(i, e.batch->ReserveQuad());
    e.batch->Flush();
    EndEngineFrame(e);
}

void EngineTextFrame(Engine2d& e)
{
    Font* font = e.text->GetFont(-1);
    BeginEngineFrame(e, &font->texture);
    char line[LINE_CHARS + 1];
    for (int k = 0; k < TEXT_LINES; ++k) {
        TextLine(k, line);
        e.text->PrintTextPixels(10.0f, 10.0f + 11.0f * (float)k, 0xFFFFFFFFu, line, 0, 1.0f, nullptr, 0xFF000000u);
    }
    EndEngineFrame(e);
}

// The states both paths draw with: no depth, no culling, no lighting,
// texture times diffuse.
void RawStates(Raw2d& r)
{
    // The states are set in each raw frame and not once, because the engine's frames in between
    // change them on the shared device.
    IDirect3DDevice8* d = r.device;
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTexture(0, r.texture);
    d->SetTexture(1, nullptr);
    // Direct3D 8 takes a vertex format code here in place of a shader handle, which selects
    // fixed-function vertex processing.
    d->SetVertexShader(SCREEN_FVF);
    d->SetStreamSource(0, r.vb, sizeof(ScreenVertex));
}

// Quads written straight into the locked room, chunk by chunk; a chunk
// that does not fit behind the cursor restarts the buffer with discard.
template <class Fill>
void RawQuads(Raw2d& r, int quads, Fill fill)
{
    // Each pass locks, fills and draws one chunk. A request larger than RAW_CHUNK_QUADS takes
    // several passes, and the last draws what is left.
    for (int done = 0; done < quads;) {
        int n = quads - done < RAW_CHUNK_QUADS ? quads - done : RAW_CHUNK_QUADS;
        // No-overwrite promises that vertices already handed to the device stay untouched. That
        // holds because the cursor only moves forward until a discard supplies fresh memory.
        DWORD flags = D3DLOCK_NOOVERWRITE;
        if (r.cursor + 4 * n >= RAW_VERTICES) {
            r.cursor = 0;
            flags = D3DLOCK_DISCARD;
        }
        BYTE* data = nullptr;
        // If the lock fails, the rest of this call's quads are left out and the frame goes on.
        if (FAILED(r.vb->Lock((UINT)(r.cursor * sizeof(ScreenVertex)), (UINT)(4 * n * sizeof(ScreenVertex)), &data,
                              flags)))
            return;
        ScreenVertex* v = (ScreenVertex*)data;
        for (int i = 0; i < n; ++i)
            fill(done + i, v + 4 * i);
        r.vb->Unlock();
        // The second argument is a base vertex added to each index, so the one static index
        // buffer, which counts from 0, serves a chunk at any cursor.
        r.device->SetIndices(r.ib, (UINT)r.cursor);
        r.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, (UINT)(4 * n), 0, (UINT)(2 * n));
        r.cursor += 4 * n;
        done += n;
    }
}

void RawFrame(Raw2d& r, int quads, const ScreenVertex* source)
{
    r.device->BeginScene();
    r.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040u, 1.0f, 0);
    RawStates(r);
    // With a source, ready-made vertices are copied four per quad; without one, GridQuad computes
    // them in place, the same work the engine's quad frame does.
    if (source)
        RawQuads(r, quads, [source](int i, ScreenVertex* v) { memcpy(v, source + 4 * i, 4 * sizeof(ScreenVertex)); });
    else
        RawQuads(r, quads, GridQuad);
    r.device->EndScene();
    r.device->Present(nullptr, nullptr, nullptr, nullptr);
}

// Engine and raw frames in alternating rounds; fps[0] engine, fps[1] raw.
// After raw frames the engine's cache no longer knows the device state.
template <class EngineFrame, class RawFrameFn>
void Measure(RenderDevice* device, int frames, EngineFrame engine, RawFrameFn raw, double* fps)
{
    BenchTimePaths(
        2, frames, BenchRounds{ROUNDS, WARM_UP_FRAMES},
        [device](int p) {
            // Only the engine path needs preparing, since RawFrame sends its own states each time.
            if (p == 0)
                ResendRenderStates(device);
        },
        [&](int p, bool) {
            if (p == 0)
                engine();
            else
                raw();
        },
        fps);
}

bool MakeRawBuffers(IDirect3DDevice8* d, Raw2d* r)
{
    // Discard and no-overwrite locks need a dynamic buffer, and dynamic buffers cannot live in the
    // managed pool.
    if (FAILED(d->CreateVertexBuffer(RAW_VERTICES * sizeof(ScreenVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                     SCREEN_FVF, D3DPOOL_DEFAULT, &r->vb)))
        return false;
    if (FAILED(d->CreateIndexBuffer(QuadBatch::INDEX_COUNT * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                    &r->ib)))
        return false;
    BYTE* data = nullptr;
    if (FAILED(r->ib->Lock(0, 0, &data, 0)))
        return false;
    uint16_t* index = (uint16_t*)data;
    for (int a = 0; a < QuadBatch::INDEXED_QUADS; ++a) {
        // Two triangles share the diagonal from corner 0 to corner 2. Quad 1 gives 5, 6, 4 and 4,
        // 6, 7. The indices are 16 bits wide, so 4 * a + 3 must stay within 65535.
        uint16_t q[6] = {(uint16_t)(4 * a + 1), (uint16_t)(4 * a + 2), (uint16_t)(4 * a),
                         (uint16_t)(4 * a),     (uint16_t)(4 * a + 2), (uint16_t)(4 * a + 3)};
        memcpy(index + 6 * a, q, sizeof(q));
    }
    r->ib->Unlock();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int frames = BenchStart(argc, argv, 200);
    HWND window = BenchOpenWindow("Bench2d", "2-D bench", WIDTH, HEIGHT);
    FrameTimer timer;
    // coreServices keeps the address of this local timer, which is why it is cleared near the end,
    // after the engine objects are gone.
    coreServices->m_timer = &timer;

    RenderDevice* device = CreateRenderDevice();
    QuadVertexBuffers buffers;
    if (!BenchCreateDevice(device) || !buffers.Create(device)) {
        printf("FAILED: no render device\n");
        return 1;
    }
    QuadBatch* batch = new QuadBatch;
    // The batch is initialised before the text service, which is given the batch to draw through,
    // and the two are deleted in the opposite order.
    batch->Init(device, &buffers);
    TextService* text = new TextService;
    text->Init(device, batch);
    FontHandle font = -1;
    if (text->LoadFont(&font, "Tahoma", 11, 1, 0) < 0) {
        printf("FAILED: no font\n");
        return 1;
    }
    // One white 64 x 64 texture serves the quads; text uses its font's.
    TextureHandle texture = -1;
    // One byte per texel. White leaves the colour unchanged when the texture is multiplied by it,
    // so the quads show their vertex colours.
    std::vector<uint8_t> white(64 * 64, 0xFF);
    bool textured =
        device->CreateTexture(&texture, 64, 64, 3) && device->FillTexture(&texture, 64, 64, white.data(), 3, 0);
    // This is not fatal: the raw path binds whatever the device reports after an engine frame, so
    // both paths are still compared under the same conditions.
    if (!textured)
        printf("note: textures are not available on this device; both paths draw untextured\n");

    IDirect3DDevice8* d = RawDirect3DDevice(device);
    Raw2d raw = {d, nullptr, nullptr, nullptr, 0};
    if (!MakeRawBuffers(d, &raw)) {
        printf("FAILED: no raw buffers\n");
        return 1;
    }
    Engine2d engine = {device, &buffers, batch, text, &texture, &timer};

    // The raw paths bind what the engine's textures hold, read back from the
    // device after an engine frame has bound them.
    double quadFps[2], textFps[2];
    EngineQuadFrame(engine);
    // GetTexture adds a reference, which is released after the timing. The pointer may be null
    // when no texture is bound, hence the check before Release.
    d->GetTexture(0, &raw.texture);
    Measure(
        device, frames, [&] { EngineQuadFrame(engine); }, [&] { RawFrame(raw, QUADS, nullptr); }, quadFps);
    if (raw.texture)
        raw.texture->Release();
    raw.texture = nullptr;

    // The glyph quads are built once, outside the timing, so the raw path pays for copying
    // vertices and not for laying out text. 40 lines of 50 characters with a shadow each make 4000
    // quads.
    std::vector<ScreenVertex> glyphs = TextQuads(*text->GetFont(font));
    EngineTextFrame(engine);
    d->GetTexture(0, &raw.texture);
    Measure(
        device, frames, [&] { EngineTextFrame(engine); }, [&] { RawFrame(raw, (int)glyphs.size() / 4, glyphs.data()); },
        textFps);
    if (raw.texture)
        raw.texture->Release();

    // A device holds references to what is bound to it, so the raw buffers are unbound first; the
    // releases below can then free them.
    d->SetStreamSource(0, nullptr, 0);
    d->SetIndices(nullptr, 0);
    d->SetTexture(0, nullptr);
    raw.vb->Release();
    raw.ib->Release();
    // The raw frames and the unbinding changed the device behind the engine's back, so its states
    // are sent once more before the engine objects are torn down.
    ResendRenderStates(device);
    delete text;
    delete batch;
    buffers.Release(device);
    device->Release();
    coreServices->m_timer = nullptr;
    DestroyWindow(window);

    printf("frames per path: %d; %d quads a frame; %d characters of text a frame (%d glyph quads)\n", frames, QUADS,
           TEXT_LINES * LINE_CHARS, (int)glyphs.size() / 4);
    printf("quads, quad batch:    %8.1f fps\n", quadFps[0]);
    printf("quads, raw calls:     %8.1f fps\n", quadFps[1]);
    BenchPrintRatio("quads, batch / raw:   ", quadFps[0], quadFps[1]);
    printf("text, PrintText:      %8.1f fps\n", textFps[0]);
    printf("text, raw calls:      %8.1f fps\n", textFps[1]);
    BenchPrintRatio("text, PrintText / raw:", textFps[0], textFps[1]);
    // A rate of zero means that path drew nothing, which would make its ratio meaningless, so the
    // run reports failure.
    if (quadFps[0] <= 0 || quadFps[1] <= 0 || textFps[0] <= 0 || textFps[1] <= 0) {
        printf("FAILED: a path drew no frames\n");
        return 1;
    }
    EndTestProcess(0);
}
