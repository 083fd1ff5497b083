// Draws one scene of many small batches three ways and prints frames per
// second: through the render device (state cache, push/pop per batch), as
// naive raw Direct3D 8 calls that set every state before every draw, and as
// raw calls that set only what changed. Usage: bench_render [frames].
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "bench_support.h"
#include "render_probe.h"
#include "enginecore.h"
#include "renderdevice.h"
#include "stringkvx.h"
#include "process_end.h"

namespace {

const int WIDTH = 640;
const int HEIGHT = 480;
const int BATCHES = 400;
const int WARM_UP_FRAMES = 10;

struct ScreenVertex
{
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

// Two triangles per batch on a 20 x 20 grid of small quads.
void FillScene(ScreenVertex* v)
{
    for (int b = 0; b < BATCHES; ++b) {
        float x = (float)(b % 20) * 32.0f, y = (float)(b / 20) * 24.0f;
        uint32_t c = 0xFF000000u | (uint32_t)(b * 2654435761u & 0x00FFFFFFu);
        ScreenVertex quad[6] = {{x, y, 0.5f, 1, c, 0, 0},           {x + 30, y, 0.5f, 1, c, 1, 0},
                                {x, y + 22, 0.5f, 1, c, 0, 1},      {x + 30, y, 0.5f, 1, c, 1, 0},
                                {x + 30, y + 22, 0.5f, 1, c, 1, 1}, {x, y + 22, 0.5f, 1, c, 0, 1}};
        for (int i = 0; i < 6; ++i)
            v[b * 6 + i] = quad[i];
    }
}

// The batch's blend mode: additive, alpha or off, in runs of three.
int BatchBlend(int b)
{
    static const int modes[3] = {15, 2, 0};
    return modes[(b / 3) % 3];
}

// One frame of the scene through the render device.
void EngineFrame(RenderDevice* device, VertexBufferHandle* vb)
{
    device->ResetStats();
    device->BeginScene();
    device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF203040u);
    device->SetTextureStageOp(0, 1, 2);
    device->SetTextureStageOp(0, 0, 2);
    device->PushSetDepthMode(0);
    device->PushSetCullMode(0);
    for (int b = 0; b < BATCHES; ++b) {
        device->PushSetBlendMode(BatchBlend(b));
        device->SetVertexBuffer(vb);
        device->DrawPrimitive(PRIM_TRIANGLELIST, b * 6, 2);
        device->PopBlendMode();
    }
    device->PopCullMode();
    device->PopDepthMode();
    device->EndScene();
    device->Present();
}

struct RawScene
{
    IDirect3DDevice8* device;
    IDirect3DVertexBuffer8* vb;
};

void SetBlend(IDirect3DDevice8* d, int mode)
{
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, mode != 0);
    if (mode == 15) {
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    } else if (mode == 2) {
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
}

// Every state the engine path uses, before every draw.
void SetEverything(IDirect3DDevice8* d, IDirect3DVertexBuffer8* vb, int mode)
{
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    SetBlend(d, mode);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetTexture(0, nullptr);
    d->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    d->SetStreamSource(0, vb, sizeof(ScreenVertex));
}

// One frame of the scene as raw calls: every state before every draw
// (naive), or only the blend states that change between batches.
void RawFrame(IDirect3DDevice8* d, IDirect3DVertexBuffer8* vb, bool naive)
{
    d->BeginScene();
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
    if (!naive)
        SetEverything(d, vb, 0);
    int previous = 0;
    for (int b = 0; b < BATCHES; ++b) {
        int mode = BatchBlend(b);
        if (naive)
            SetEverything(d, vb, mode);
        else if (mode != previous)
            SetBlend(d, mode);
        previous = mode;
        d->DrawPrimitive(D3DPT_TRIANGLELIST, (UINT)(b * 6), 2);
    }
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
}


}  // namespace

enum Path
{
    PATH_ENGINE = 0,
    PATH_NAIVE = 1,
    PATH_CHANGED = 2,
    PATH_COUNT = 3,
};

// The three paths share one device and take turns in rounds, so that a
// busy machine slows them alike. After raw frames the engine's cache no
// longer knows the device state and sends everything again.
void RunPaths(RenderDevice* device, VertexBufferHandle* vb, IDirect3DVertexBuffer8* rawVb, int frames, double* fps)
{
    IDirect3DDevice8* d = RawDirect3DDevice(device);
    BenchTimePaths(
        PATH_COUNT, frames, BenchRounds{5, WARM_UP_FRAMES},
        [device](int p) {
            if (p == PATH_ENGINE)
                ResendRenderStates(device);
        },
        [&](int p, bool) {
            if (p == PATH_ENGINE)
                EngineFrame(device, vb);
            else
                RawFrame(d, rawVb, p == PATH_NAIVE);
        },
        fps);
}

int main(int argc, char** argv)
{
    int frames = BenchStart(argc, argv, 300);
    HWND window = BenchOpenWindow("RenderBench", "render bench", WIDTH, HEIGHT);

    RenderDevice* device = CreateRenderDevice();
    VertexBufferHandle vb = -1;
    if (!BenchCreateDevice(device) ||
        !device->CreateVertexBuffer(&vb, VF_XYZRHW_DIFFUSE_TEX1, BATCHES * 6, 0)) {
        printf("FAILED: no render device\n");
        return 1;
    }
    ScreenVertex* v = (ScreenVertex*)device->LockVertexBuffer(&vb, 0, 0, 0);
    if (!v) {
        printf("FAILED: cannot fill the scene\n");
        return 1;
    }
    FillScene(v);
    device->UnlockVertexBuffer(&vb);
    // The raw paths draw from a second buffer of their own with the same data.
    IDirect3DVertexBuffer8* rawVb = nullptr;
    BYTE* data = nullptr;
    if (FAILED(RawDirect3DDevice(device)->CreateVertexBuffer(BATCHES * 6 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY,
                                                            D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                                                            D3DPOOL_MANAGED, &rawVb)) ||
        FAILED(rawVb->Lock(0, 0, &data, 0))) {
        printf("FAILED: no raw vertex buffer\n");
        return 1;
    }
    FillScene((ScreenVertex*)data);
    rawVb->Unlock();

    double fps[PATH_COUNT];
    RunPaths(device, &vb, rawVb, frames, fps);
    RawDirect3DDevice(device)->SetStreamSource(0, nullptr, 0);
    rawVb->Release();
    ResendRenderStates(device);
    device->ReleaseVertexBuffer(&vb);
    device->Release();

    printf("frames per path: %d, batches per frame: %d\n", frames, BATCHES);
    printf("engine (state cache):      %8.1f fps\n", fps[PATH_ENGINE]);
    printf("raw, every state per draw: %8.1f fps\n", fps[PATH_NAIVE]);
    printf("raw, changed states only:  %8.1f fps\n", fps[PATH_CHANGED]);
    BenchPrintRatio("engine / naive raw:        ", fps[PATH_ENGINE], fps[PATH_NAIVE]);
    BenchPrintRatio("engine / changed-only raw: ", fps[PATH_ENGINE], fps[PATH_CHANGED]);
    DestroyWindow(window);
    for (int p = 0; p < PATH_COUNT; ++p)
        if (fps[p] <= 0) {
            printf("FAILED: a path drew no frames\n");
            return 1;
        }
    EndTestProcess(0);
}
