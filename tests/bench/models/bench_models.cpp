// The renderer benchmark on Wine's Direct3D 8. First the transform-and-
// lighting scene is drawn side by side through the render device and as raw
// Direct3D 8 calls, in alternating rounds on one device, and the ratio is
// printed; then RunBenchmark runs once and its twelve figures must all be
// above zero with the blend and depth modes and the matrices restored.
// Usage: bench_models [frames per path].
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "benchmark.h"
#include "render_probe.h"
#include "enginecore.h"
#include "frametimer.h"
#include "stringkvx.h"
#include "process_end.h"

namespace {

// Both paths loop on this one count, so each frame asks for the same number of triangles and the
// ratio compares equal work.
const int DRAWS_PER_FRAME = 4;

// Time source handed to the FrameTimer in main. The cast drops the fraction, so 1.2345 seconds
// gives 1234.
uint32_t ClockMs() { return (uint32_t)(BenchSeconds() * 1000.0); }


// The single system-memory copy of the geometry. Both paths fill their own buffers from it, so
// they draw identical data. The strip is only a step on the way: it is expanded to a triangle list
// and freed when the constructor ends.
struct Scene
{
    std::vector<ModelVertex> vertices = std::vector<ModelVertex>(BENCH_VERTICES);
    std::vector<uint16_t> indices = std::vector<uint16_t>(BENCH_LIST_INDICES);
    Scene()
    {
        std::vector<uint16_t> strip(BENCH_STRIP_INDICES);
        BuildBenchmarkVertices(vertices.data());
        BuildBenchmarkStrip(strip.data());
        StripToTriangleList(strip.data(), BENCH_STRIP_INDICES, indices.data());
    }
};

// Sizes are given to the render device in vertices and indices, where MakeRawBuffers has to give
// bytes. The result is true only if both buffers were created and both locks returned memory.
bool EngineBuffers(RenderDevice* device, const Scene& scene, VertexBufferHandle* vb, IndexBufferHandle* ib)
{
    if (!device->CreateVertexBuffer(vb, VF_XYZ_NORMAL_TEX1, BENCH_VERTICES, 0) ||
        !device->CreateIndexBuffer(ib, BENCH_LIST_INDICES, false))
        return false;
    void* v = device->LockVertexBuffer(vb, 0, 0, 0);
    void* i = device->LockIndexBuffer(ib, 0, 0, 0);
    if (v)
        memcpy(v, scene.vertices.data(), scene.vertices.size() * sizeof(ModelVertex));
    if (i)
        memcpy(i, scene.indices.data(), scene.indices.size() * 2);
    device->UnlockVertexBuffer(vb);
    device->UnlockIndexBuffer(ib);
    return v && i;
}

// Holds one reference to each buffer; nothing here releases them, so main must do it after the
// last raw frame.
struct RawBuffers
{
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
};

bool MakeRawBuffers(IDirect3DDevice8* d, const Scene& scene, RawBuffers* raw)
{
    BYTE* data = nullptr;
    // The 32 bytes are 12 for the position, 12 for the normal and 8 for one texture coordinate
    // pair. ModelVertex must keep that size, since the copy below uses sizeof and RawFrame passes
    // 32 as the stride. The || order means Lock is reached only once the buffer exists.
    if (FAILED(d->CreateVertexBuffer(BENCH_VERTICES * 32, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
                                     D3DPOOL_MANAGED, &raw->vb)) ||
        FAILED(raw->vb->Lock(0, 0, &data, 0)))
        return false;
    memcpy(data, scene.vertices.data(), scene.vertices.size() * sizeof(ModelVertex));
    raw->vb->Unlock();
    if (FAILED(d->CreateIndexBuffer(BENCH_LIST_INDICES * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                    &raw->ib)) ||
        FAILED(raw->ib->Lock(0, 0, &data, 0)))
        return false;
    memcpy(data, scene.indices.data(), scene.indices.size() * 2);
    raw->ib->Unlock();
    return true;
}

void EngineFrame(RenderDevice* device, VertexBufferHandle* vb, IndexBufferHandle* ib)
{
    device->BeginScene();
    device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF102030u);
    device->SetVertexBuffer(vb);
    device->SetIndices(ib, 0);
    for (int i = 0; i < DRAWS_PER_FRAME; ++i)
        device->DrawIndexedPrimitive(PRIM_TRIANGLELIST, 0, BENCH_VERTICES, 0, BENCH_TRIANGLES);
    device->EndScene();
    device->Present();
}

// Mirrors EngineFrame call for call, with the same clear colour and draws. It sets no matrices,
// lights or render states, so it draws with whatever is already on the device; a state added to
// one path must reach the other too.
void RawFrame(IDirect3DDevice8* d, const RawBuffers& raw)
{
    d->BeginScene();
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030u, 1.0f, 0);
    d->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    d->SetStreamSource(0, raw.vb, 32);
    d->SetIndices(raw.ib, 0);
    for (int i = 0; i < DRAWS_PER_FRAME; ++i)
        d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, BENCH_VERTICES, 0, BENCH_TRIANGLES);
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
}

// Frames per second of both paths, taking turns in rounds.
void SideBySide(RenderDevice* device, VertexBufferHandle* vb, IndexBufferHandle* ib, const RawBuffers& raw, int frames,
                double* engineFps, double* rawFps)
{
    double fps[2];
    // Path 0 is the engine and path 1 the raw calls, which is also the order of the results in
    // fps. Raw calls bypass the render device, hence the resend in the first callback.
    BenchTimePaths(
        2, frames, BenchRounds{5, 5}, [device](int) { ResendRenderStates(device); },
        [&](int p, bool) {
            if (p == 0)
                EngineFrame(device, vb, ib);
            else
                RawFrame(RawDirect3DDevice(device), raw);
        },
        fps);
    *engineFps = fps[0];
    *rawFps = fps[1];
}

// The context must be a vector of std::string. Each line is copied into it, so the text need not
// outlive the call.
void Collect(const char* text, void* context)
{
    printf("%s\n", text);
    static_cast<std::vector<std::string>*>(context)->push_back(text);
}

// The twelve figures follow their label's ": " or "tex " ending.
int CountPositiveFigures(const std::vector<std::string>& lines)
{
    int positive = 0;
    for (const std::string& line : lines) {
        size_t unit = line.find(" MB/sec");
        if (unit == std::string::npos)
            unit = line.find(" MTris/sec");
        if (unit == std::string::npos)
            continue;
        // Steps back from the unit to the space before the number. In "Fill: 85.2 MB/sec" the unit
        // is found at 10, the search from 9 stops at 5, and atof reads 85.2 from 6 up to the next
        // space.
        size_t start = line.rfind(' ', unit - 1);
        if (start != std::string::npos && atof(line.c_str() + start + 1) > 0.0)
            ++positive;
    }
    return positive;
}

}  // namespace

int main(int argc, char** argv)
{
    int frames = BenchStart(argc, argv, 200);
    HWND window = BenchOpenWindow("ModelBench", "model bench", 640, 480);
    RenderDevice* device = CreateRenderDevice();
    if (!BenchCreateDevice(device)) {
        printf("FAILED: no render device\n");
        return 1;
    }
    Scene scene;
    VertexBufferHandle vb = -1;
    IndexBufferHandle ib = -1;
    RawBuffers raw;
    if (!EngineBuffers(device, scene, &vb, &ib) || !MakeRawBuffers(RawDirect3DDevice(device), scene, &raw)) {
        printf("FAILED: cannot make the scene's buffers\n");
        return 1;
    }
    Matrix4 view, projection;
    BenchmarkCamera(&view, &projection);
    // The camera goes in once through the render device and serves both paths.
    device->LoadMatrix(&view);
    device->LoadProjection(&projection);
    double engineFps = 0, rawFps = 0;
    SideBySide(device, &vb, &ib, raw, frames, &engineFps, &rawFps);
    // The device keeps a reference to bound buffers, so they are unbound before being released.
    // These calls also bypass the render device, so its states are resent before it is used again.
    RawDirect3DDevice(device)->SetStreamSource(0, nullptr, 0);
    RawDirect3DDevice(device)->SetIndices(nullptr, 0);
    raw.vb->Release();
    raw.ib->Release();
    ResendRenderStates(device);
    device->ReleaseVertexBuffer(&vb);
    device->ReleaseIndexBuffer(&ib);
    printf("scene: %d vertices, %d triangles, %d draws a frame, %d frames a path\n", BENCH_VERTICES, BENCH_TRIANGLES,
           DRAWS_PER_FRAME, frames);
    printf("engine:      %8.1f fps\n", engineFps);
    printf("raw:         %8.1f fps\n", rawFps);
    BenchPrintRatio("engine / raw: ", engineFps, rawFps);

    // The whole benchmark once, on the state the game would leave.
    VertexBufferHandle quads = -1;
    device->CreateVertexBuffer(&quads, VF_XYZ_DIFFUSE_TEX1, 3000, VB_DYNAMIC);
    // The y offset of 4 lands in m[3][1], which the check after RunBenchmark reads. An identity
    // matrix left behind would have 0 there and fail.
    Matrix4 before = MatrixTranslation(3, 4, 5);
    device->LoadMatrix(&before);
    device->SetBlendMode(2);
    device->SetDepthMode(0);
    FrameTimer timer(ClockMs);
    std::vector<std::string> lines;
    RunBenchmark(device, &timer, &quads, Collect, &lines);
    // Read before the device is released below.
    bool restored = device->GetBlendMode() == 2 && device->GetDepthMode() == 0 && device->GetMatrix()->m[3][1] == 4.0f;
    int positive = CountPositiveFigures(lines);
    device->ReleaseVertexBuffer(&quads);
    device->Release();
    DestroyWindow(window);
    printf("benchmark figures above zero: %d of 12; states restored: %s\n", positive, restored ? "yes" : "no");
    // The speed ratio is only printed and cannot fail the run. The count must be exactly 12, so an
    // extra figure fails as well as a missing one.
    if (engineFps <= 0 || rawFps <= 0 || positive != 12 || !restored) {
        printf("FAILED\n");
        return 1;
    }
    EndTestProcess(0);
}
