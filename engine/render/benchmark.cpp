/*
 * Measures how fast the device fills the screen and how fast it draws lit triangles, and reports
 * each result as a line of text through a callback. RunBenchmark saves the device state, sets a
 * fixed camera and runs the fill tests, then the triangle tests, before putting the state back.
 * Both groups time their draws with Measure, which opens and presents its own frames, so no scene
 * may be open when they start. The tests within a group build on the state left by the one before,
 * so their order matters.
 */
#include "benchmark.h"

#include <windows.h>

#include <math.h>
#include <stdarg.h>
#include <stdio.h>

#include "d3d8device.h"
#include "frametimer.h"
#include "stringkvx.h"

namespace {

const char* const RULE = "---------------------------------------------------------";
const char* const TEST_TEXTURE = "data\\env\\bgmount.tga";
const int MEASURE_MS = 2000;
// The Sleep and Present of a frame are shared by this many draws, so changing it shifts the
// measured rates.
const int CALLS_PER_FRAME = 20;

// The accumulated states of each fill-rate test; -1 leaves a state alone.
struct FillTest
{
    const char* label;
    int texture0;  // 1 the test texture, 0 none
    int texture1;
    int stage0Op;  // colour and alpha
    // stage1Alpha is applied only when stage1Colour is not -1.
    int stage1Colour, stage1Alpha;
    int blend, depth, depthFunc;
};

// Each row changes only what differs from the row above. The fourth sets depthFunc 1, so the fifth
// has to set it back to 3; the last sets only the blend mode and inherits both textures from the
// seventh. Moving or removing a row changes what the later ones measure.
const FillTest FILL_TESTS[8] = {
    {"No texture, no zbuffer, no blend: ", 0, 0, 2, 0, 0, 0, 0, -1},
    {"Single texture, no zbuffer, no blend: ", 1, -1, 3, -1, -1, -1, -1, -1},
    {"Single texture, zbuffer accepts 100%, no blend: ", -1, -1, -1, -1, -1, -1, 1, 3},
    {"Single texture, zbuffer denies 100%, no blend: ", -1, -1, -1, -1, -1, -1, 1, 1},
    {"Single texture, zbuffer accepts 100%, alpha blend: ", -1, -1, -1, -1, -1, 2, 1, 3},
    {"Single texture, zbuffer accepts 100%, color blend: ", -1, -1, -1, -1, -1, 15, -1, -1},
    {"Two textures, zbuffer accepts 100%, no blend: ", -1, 1, -1, 15, 18, 0, -1, -1},
    {"Two textures, zbuffer accepts 100%, color blend: ", -1, -1, -1, -1, -1, 15, -1, -1},
};

const char* const TNL_LABELS[4] = {
    "Non optimized vb (managed), lighting on, no tex ",
    "Optimized vb (managed), lighting on, no tex ",
    "Optimized vb (default), lighting on, tex on (explicit uv) ",
    "Optimized vb (default), lighting on, tex on (texgen) ",
};

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments from the fourth on against the format, the third.
void Printf(BenchmarkPrint print, void* context, const char* format, ...) __attribute__((format(printf, 3, 4)));

void Printf(BenchmarkPrint print, void* context, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    print(line, context);
}

void BindTexture(RenderDevice* device, int stage, int which, TextureHandle* texture)
{
    TextureHandle none = -1;
    if (which >= 0)
        device->SetTexture(stage, which ? texture : &none, 0.0f);
}

void ApplyFillTest(RenderDevice* device, const FillTest& t, TextureHandle* texture)
{
    BindTexture(device, 0, t.texture0, texture);
    BindTexture(device, 1, t.texture1, texture);
    if (t.stage0Op >= 0) {
        // The second argument picks the channel: 1 is colour, 0 is alpha.
        device->SetTextureStageOp(0, 1, t.stage0Op);
        device->SetTextureStageOp(0, 0, t.stage0Op);
    }
    if (t.stage1Colour >= 0) {
        device->SetTextureStageOp(1, 1, t.stage1Colour);
        device->SetTextureStageOp(1, 0, t.stage1Alpha);
    }
    if (t.blend >= 0)
        device->SetBlendMode(t.blend);
    if (t.depth >= 0)
        device->SetDepthMode(t.depth);
    if (t.depthFunc >= 0)
        device->SetDepthFunc(t.depthFunc);
}

// Runs frames of CALLS_PER_FRAME draws until MEASURE_MS have passed.
template <typename DrawCall>
double Measure(RenderDevice* device, FrameTimer* timer, DrawCall draw)
{
    // Without a timer the loop below could not end, so the rate is reported as 0.
    if (!timer)
        return 0.0;
    uint32_t start = timer->Now();
    uint32_t elapsed = 0;
    double calls = 0.0;
    do {
        device->BeginScene();
        for (int i = 0; i < CALLS_PER_FRAME; ++i)
            draw();
        Sleep(2);
        device->EndScene();
        device->Present();
        calls += CALLS_PER_FRAME;
        // Unsigned subtraction gives the right span even if the timer wraps between the two
        // readings.
        elapsed = timer->Now() - start;
    } while (elapsed < uint32_t(MEASURE_MS));
    // Calls per second: 2000 calls in 2500 ms give 800. The loop ends only once MEASURE_MS has
    // passed, so elapsed is not zero.
    return calls * 1000.0 / double(elapsed);
}

bool FillScene(RenderDevice* device, VertexBufferHandle* vb, IndexBufferHandle* ib)
{
    ModelVertex* vertices = static_cast<ModelVertex*>(device->LockVertexBuffer(vb, BENCH_VERTICES, 0, 0));
    if (vertices) {
        BuildBenchmarkVertices(vertices);
        device->UnlockVertexBuffer(vb);
    }
    uint16_t* indices = static_cast<uint16_t*>(device->LockIndexBuffer(ib, BENCH_LIST_INDICES, 0, 0));
    if (indices) {
        uint16_t strip[BENCH_STRIP_INDICES];
        BuildBenchmarkStrip(strip);
        StripToTriangleList(strip, BENCH_STRIP_INDICES, indices);
        device->UnlockIndexBuffer(ib);
    }
    return vertices && indices;
}

void SetLitMaterial(RenderDevice* device)
{
    MaterialRecord material = {};
    material.diffuse = ColorRecord{1, 1, 1, 1};
    material.ambient = ColorRecord{1, 1, 1, 1};
    device->SetMaterial(&material);
    device->SetLighting(true);
}

void RunFillTests(RenderDevice* device, FrameTimer* timer, VertexBufferHandle* worldQuadVB, TextureHandle* texture,
                  BenchmarkPrint print, void* context)
{
    Viewport viewport = {};
    device->GetViewport(&viewport);
    int bits = 0;
    device->GetBackBufferFormatName(&bits);
    // Megabytes written by one quad covering the viewport; multiplied by quads per second it gives
    // the MB/sec printed below.
    double fill = BenchmarkFillMegabytes(int(viewport.width), int(viewport.height), bits);
    Printf(print, context, "\n%s\nFillrate (%ux%u)\n%s", RULE, unsigned(viewport.width), unsigned(viewport.height),
           RULE);
    int first = 0;
    // The quad is written once into the shared buffer, and every fill test draws it from the
    // vertex index returned in first.
    WorldQuadVertex* quad = static_cast<WorldQuadVertex*>(device->LockVertexBufferAppend(worldQuadVB, 4, &first));
    if (quad) {
        BenchmarkQuad(quad);
        device->UnlockVertexBuffer(worldQuadVB);
    }
    device->SetVertexBuffer(worldQuadVB);
    for (const FillTest& t : FILL_TESTS) {
        ApplyFillTest(device, t, texture);
        double rate = MeasureQuadRate(device, first, timer);
        Printf(print, context, "%s%.3f MB/sec", t.label, rate * fill);
    }
}

void RunTnlTests(RenderDevice* device, FrameTimer* timer, TextureHandle* texture, BenchmarkPrint print, void* context)
{
    Printf(print, context, "\n%s\nTnL (scene has %d vertices and %d triangles), vertex size %d\n%s", RULE,
           BENCH_VERTICES, BENCH_TRIANGLES, 32, RULE);
    VertexBufferHandle vb = -1;
    IndexBufferHandle ib = -1;
    TextureHandle none = -1;
    for (int test = 0; test < 4; ++test) {
        // The tests run in pairs on the same buffers: 0 and 1 use a pair created without
        // VB_DYNAMIC, 2 and 3 a pair created with it. Test 3 also keeps the contents that test 2
        // wrote.
        if (test == 0 || test == 2) {
            device->ReleaseVertexBuffer(&vb);
            device->ReleaseIndexBuffer(&ib);
            device->CreateVertexBuffer(&vb, VF_XYZ_NORMAL_TEX1, BENCH_VERTICES, test == 0 ? 0 : VB_DYNAMIC);
            device->CreateIndexBuffer(&ib, BENCH_LIST_INDICES, test != 0);
        }
        if (test != 3)
            FillScene(device, &vb, &ib);
        if (test == 0) {
            device->SetTexture(0, &none, 0.0f);
            device->SetTexture(1, &none, 0.0f);
            device->SetTextureStageOp(0, 1, 2);
            device->SetTextureStageOp(0, 0, 2);
            device->SetTextureStageOp(1, 1, 0);
            device->SetTextureStageOp(1, 0, 0);
            device->SetBlendMode(0);
            device->SetDepthMode(1);
        }
        if (test == 0 || test == 2) {
            device->SetVertexBuffer(&vb);
            device->SetIndices(&ib, 0);
        }
        if (test >= 2) {
            device->SetTexture(0, texture, 0.0f);
            device->SetTextureStageOp(0, 1, 3);
            device->SetTextureStageOp(0, 0, 3);
        }
        if (test == 3)
            device->SetTextureMatrix(0, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, false);
        SetLitMaterial(device);
        double rate = MeasureStripRate(device, timer, BENCH_TRIANGLES);
        // The rate is in draws per second, so the factor stands for millions of triangles per
        // draw. It is a literal and does not follow BENCH_TRIANGLES by itself.
        Printf(print, context, "%s%.3f MTris/sec", TNL_LABELS[test], rate * 0.013199);
    }
    device->ReleaseVertexBuffer(&vb);
    device->ReleaseIndexBuffer(&ib);
}

}  // namespace

// Four corners in strip order, so two triangles cover the square. BenchmarkCamera scales x and y
// by 0.002, which puts the corners at exactly -1 and 1, the edges of the viewport.
void BenchmarkQuad(WorldQuadVertex out[4])
{
    out[0] = WorldQuadVertex{-500, -500, 0, 0x7F0000FFu, 0, 0};
    out[1] = WorldQuadVertex{500, -500, 0, 0x7F00FF00u, 1, 0};
    out[2] = WorldQuadVertex{-500, 500, 0, 0x7FFF00FFu, 0, 1};
    out[3] = WorldQuadVertex{500, 500, 0, 0x7FFF0000u, 1, 1};
}

// The projection is orthographic, as w stays 1 and distance does not change size. A point at world
// z 0 has view z 100 and depth 100 * 0.0005 + 0.5 = 0.55, inside the 0 to 1 range, so the quad is
// not clipped.
void BenchmarkCamera(Matrix4* view, Matrix4* projection)
{
    // Left-handed look-at from (0, 0, -100) towards the origin, up +y.
    Vector3 eye = Vec3Set(0, 0, -100), at = Vec3Set(0, 0, 0), up = Vec3Set(0, 1, 0);
    Vector3 z = Vec3Normalize(Vec3Subtract(at, eye));
    Vector3 x = Vec3Normalize(Vec3Cross(up, z));
    Vector3 y = Vec3Cross(z, x);
    *view = MatrixSet(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -Vec3Dot(x, eye), -Vec3Dot(y, eye),
                      -Vec3Dot(z, eye), 1);
    *projection = MatrixSet(0.002f, 0, 0, 0, 0, 0.002f, 0, 0, 0, 0, 0.0005f, 0, 0, 0, 0.5f, 1);
}

// Winds a narrow ribbon around the x axis as a helix of radius 0.05. Each row turns by about 9
// degrees, so 40 rows make roughly one turn, and moves a little along x. The normal is the unit
// vector pointing away from the axis.
void BuildBenchmarkVertices(ModelVertex* out)
{
    for (int r = 0; r < BENCH_ROWS; ++r) {
        float b = float(r) * 0.15707636f;
        for (int c = 0; c < BENCH_COLUMNS; ++c) {
            ModelVertex& v = out[r * BENCH_COLUMNS + c];
            v.position =
                Vec3Set(float(c) * 0.008f + float(r) * 0.0027083333f - 1.625f, 0.05f * cosf(b), 0.05f * sinf(b));
            v.normal = Vec3Set(0, cosf(b), sinf(b));
            v.u = float(c) * 0.2f;
            v.v = float(r) * 0.00083333335f;
        }
    }
}

// Runs one strip back and forth over rows of 6 vertices, two row gaps per pass. The first pass
// goes right with 0, 6, 1, 7 up to 5, 11, turns at 17, and comes back with 10, 16 down to 6, 12.
// It ends on 12, the first vertex of the next pass, so the strip never breaks. That makes 22
// indices per pass plus the leading 0.
void BuildBenchmarkStrip(uint16_t* out)
{
    int n = 0;
    out[n++] = 0;
    for (int pair = 0; pair < (BENCH_ROWS - 1) / 2; ++pair) {
        int k = pair * 12;
        out[n++] = uint16_t(k + 6);
        for (int c = 1; c < 6; ++c) {
            out[n++] = uint16_t(k + c);
            out[n++] = uint16_t(k + c + 6);
        }
        out[n++] = uint16_t(k + 17);
        for (int c = 4; c >= 0; --c) {
            out[n++] = uint16_t(k + 6 + c);
            out[n++] = uint16_t(k + 12 + c);
        }
    }
}

void StripToTriangleList(const uint16_t* strip, int stripCount, uint16_t* out)
{
    // Every second triangle of a strip has the opposite winding, so its first two indices are
    // swapped to keep all facing one way. The strip 0, 6, 1, 7 becomes 0, 6, 1 and 1, 6, 7. The
    // output needs room for 3 * (stripCount - 2) indices.
    for (int i = 0; i + 2 < stripCount; ++i) {
        bool odd = (i & 1) != 0;
        out[3 * i] = strip[odd ? i + 1 : i];
        out[3 * i + 1] = strip[odd ? i : i + 1];
        out[3 * i + 2] = strip[i + 2];
    }
}

double BenchmarkFillMegabytes(int width, int height, int bits)
{
    // 640 by 480 at 32 bits gives about 1.17; other depths count as 2 bytes per pixel.
    return double(width) * double(height) * (bits == 32 ? 4.0 : 2.0) / 1048576.0;
}

double MeasureQuadRate(RenderDevice* device, int firstVertex, FrameTimer* timer)
{
    return Measure(device, timer, [&] { device->DrawPrimitive(PRIM_TRIANGLESTRIP, firstVertex, 2); });
}

double MeasureStripRate(RenderDevice* device, FrameTimer* timer, int triangles)
{
    return Measure(device, timer,
                   [&] { device->DrawIndexedPrimitive(PRIM_TRIANGLELIST, 0, BENCH_VERTICES, 0, triangles); });
}

void RunBenchmark(RenderDevice* device, FrameTimer* timer, VertexBufferHandle* worldQuadVB, BenchmarkPrint print,
                  void* context)
{
    // The Direct3D 8 device is the only implementation of the interface;
    // its state cache knows every state the tests below change.
    D3D8Device* d3d8 = static_cast<D3D8Device*>(device);
    DeviceStateSave saved;
    d3d8->SaveState(&saved);
    device->PushMatrix();
    device->PushProjection();
    device->PushBlendMode();
    device->PushDepthMode();
    bool wasInScene = device->IsInScene();
    // Measure begins and ends scenes itself, so the caller's scene is closed here and reopened
    // after the tests.
    if (wasInScene)
        device->EndScene();
    Matrix4 view, projection;
    BenchmarkCamera(&view, &projection);
    device->LoadMatrix(&view);
    device->LoadProjection(&projection);
    TextureHandle texture = -1;
    device->LoadTexture(&texture, String(TEST_TEXTURE), 2);

    RunFillTests(device, timer, worldQuadVB, &texture, print, context);
    RunTnlTests(device, timer, &texture, print, context);

    if (texture >= 0)
        device->ReleaseTexture(&texture);
    if (wasInScene)
        device->BeginScene();
    device->PopDepthMode();
    device->PopBlendMode();
    device->PopMatrix(false);
    device->PopProjection();
    // Runs last, to put back what the pushes do not cover, such as the textures and stage
    // operations set by the tests.
    d3d8->RestoreState(saved);
}
