// Draws a 20 x 20 level with its decorations two ways on one device in
// alternating rounds and prints the frame rates and their ratio:
// - through the engine: the ground built by the Game's ground rebuild into
//   the Game's device buffers, the backdrop drawn as the decorations' first
//   pass, and the level drawing (DrawLevelSteps) with the frame's frustum
//   test of the actors, the decorations updated and drawn through their
//   list, the hero, and the caustics projection of an underwater level;
//   actors and decorations are static meshes drawn with the calls the
//   actor renderer makes for a static model;
// - as raw Direct3D 8 calls: the draws of one engine frame, captured with
//   every render state, stage state, texture, stream, index buffer,
//   transform and material they were drawn with, replayed as
//   SetRenderState / SetTextureStageState / SetTexture / SetStreamSource /
//   SetIndices / SetTransform / DrawIndexedPrimitive, each state set only
//   when it differs from the draw before (the fewest calls that draw the
//   same frame from the same buffers and textures).
// Beside the frame rates (bound by Wine's rasteriser and the presentation)
// the time from BeginScene to EndScene of each path is summed: the cost of
// making the calls. The two paths' pictures are compared once (a raw
// frame that differs fails the run; the timings are only printed).
// Then the full ground rebuild of the worst-case map (closed pockets
// checkered with rock) and the ground-only rebuild of digging are timed on
// buffers of the Game's sizes, 20 times each right after the frames (the
// first locks of fresh buffers cost the most), and printed as shares of an
// engine frame. Bubbles and god rays are not drawn. Usage: bench_level
// [frames].
#include <windows.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "actor.h"
#include "actordraw.h"
#include "animatedmodel.h"
#include "bench_support.h"
#include "d3d8device.h"
#include "decorations.h"
#include "enginecore.h"
#include "frametimer.h"
#include "ground.h"
#include "levelscreen.h"
#include "renderdevice.h"
#include "stringkvx.h"
#include "underwater.h"
#include "cell_pictures.h"
#include "process_end.h"

namespace {

const int WIDTH = 640;
const int HEIGHT = 480;
const int LEVEL_SIZE = 20;
const int WARM_UP_FRAMES = 5;
const int ROUNDS = 5;
const int REBUILDS = 20;
const float WALLS_SCALE = 0.5f;
const float CAUSTICS_SCALE = 0.005f;
const float PI_F = 3.14159265f;
// Three static meshes of one 4 x 4 strip patch each (25 vertices, 48
// indices, 45 triangles drawn: the join to the next patch is left out).
const int MESH_MODELS = 3;
const int MESH_GRID = 4;
const int MESH_VERTICES = (MESH_GRID + 1) * (MESH_GRID + 1);
const int MESH_INDICES = 2 * MESH_GRID * (MESH_GRID + 2);
const int MESH_TRIANGLES = MESH_INDICES - 3;
const int BACKDROP_VERTICES = 16;
const uint32_t CLEAR_COLOUR = 0xFF000000u;

// A played level: corridors dug through earth, rock scattered, a few
// pockets.
std::vector<std::string> PlayedRows()
{
    std::vector<std::string> rows(LEVEL_SIZE, std::string(LEVEL_SIZE, '.'));
    for (int y = 0; y < LEVEL_SIZE; ++y)
        for (int x = 0; x < LEVEL_SIZE; ++x)
            if ((x * 7 + y * 13) % 11 == 0)
                rows[y][x] = 'x';
    for (int x = 2; x < 18; ++x)
        rows[3][x] = rows[16][x] = '*';
    for (int y = 3; y < 17; ++y)
        rows[y][10] = rows[y][4] = '*';
    for (int x = 10; x < 19; ++x)
        rows[9][x] = '*';
    rows[6][15] = rows[12][1] = rows[18][18] = 'o';
    return rows;
}

// The worst case of the ground buffers: closed pockets checkered with rock.
std::vector<std::string> CheckeredRows()
{
    std::vector<std::string> rows(LEVEL_SIZE, std::string(LEVEL_SIZE, 'x'));
    for (int y = 0; y < LEVEL_SIZE; ++y)
        for (int x = (y & 1); x < LEVEL_SIZE; x += 2)
            rows[y][x] = 'o';
    return rows;
}

GroundSource SourceOf(const uint32_t* cells)
{
    GroundSource source;
    source.cells = cells;
    source.stride = LEVEL_SIZE;
    source.width = LEVEL_SIZE;
    source.height = LEVEL_SIZE;
    source.wallsScale = WALLS_SCALE;
    source.diffuseNonBlocking = 0xFFD0B080u;
    source.diffuseBlocking = 0xFFA08060u;
    source.diffuseBackground = 0xFF101830u;
    return source;
}

// The play view over a hero at h, as the Game computes it once its
// smoothing has settled (camera height 1200).
Matrix4 PlayView(const Vector3& h)
{
    Vector3 e = {h.x, 1200.0f, h.z};
    Vector3 c = {LEVEL_SIZE * 50.0f, 0, LEVEL_SIZE * 50.0f};
    Vector3 a = {(h.x + c.x) / 2, h.y / 2, (h.z + c.z) / 2};
    Vector3 f = Vec3Normalize(Vec3Subtract(a, e));
    Vector3 r = Vec3Normalize(Vec3Cross(Vector3{0, 0, 1}, f));
    Vector3 u = Vec3Cross(f, r);
    return MatrixSet(r.x, u.x, f.x, 0, r.y, u.y, f.y, 0, r.z, u.z, f.z, 0, -Vec3Dot(r, e), -Vec3Dot(u, e),
                     -Vec3Dot(f, e), 1);
}

// The Game's projection for fields of view of 90 and 120 degrees.
Matrix4 PlayProjection()
{
    Matrix4 p = {};
    p.m[0][0] = 1.0f / tanf(120.0f * PI_F / 720.0f);
    p.m[1][1] = 1.0f / tanf(90.0f * PI_F / 720.0f);
    p.m[2][2] = 7000.0f / 6980.0f;
    p.m[2][3] = 1;
    p.m[3][2] = -20.0f * p.m[2][2];
    return p;
}

// The static meshes: patch k is a 4 x 4 grid bent into a half tube.
void FillMeshes(ModelVertex* v)
{
    for (int k = 0; k < MESH_MODELS; ++k)
        for (int j = 0; j <= MESH_GRID; ++j)
            for (int i = 0; i <= MESH_GRID; ++i) {
                float a = PI_F * (float)i / MESH_GRID;
                float radius = 30.0f + 10.0f * (float)k;
                ModelVertex& m = v[k * MESH_VERTICES + j * (MESH_GRID + 1) + i];
                m.position = Vec3Set(radius * cosf(a), 25.0f * (float)j, radius * sinf(a));
                m.normal = Vec3Set(cosf(a), 0, sinf(a));
                m.u = (float)i / MESH_GRID;
                m.v = (float)j / MESH_GRID;
            }
}

// What the engine path draws with.
struct Scene
{
    RenderDevice* device = nullptr;
    FrameTimer* timer = nullptr;
    VertexBufferHandle meshVertices = -1;
    IndexBufferHandle meshIndices = -1;
    TextureHandle meshTextures[MESH_MODELS] = {-1, -1, -1};
    VertexBufferHandle backdropVertices = -1;
    IndexBufferHandle backdropIndices = -1;
    int backdropIndexCount = 0;
    TextureHandle groundTexture = -1;
    TextureHandle causticsTexture = -1;
};

// An actor or decoration shown as one of the static meshes, drawn with
// the calls of the actor renderer and a static model's draw.
class MeshActor : public Actor
{
public:
    MeshActor(Scene& scene, int model, const Vector3& position, float yaw)
        : m_scene(scene), m_meshModel(model % MESH_MODELS)
    {
        m_pos = position;
        m_world = ActorWorldMatrix(Quaternion{0, sinf(yaw / 2), 0, cosf(yaw / 2)}, 1.0f, position);
    }
    void Draw() override
    {
        RenderDevice* d = m_scene.device;
        MaterialRecord material = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
        d->SetMaterial(&material);
        d->SetTexture(0, &m_scene.meshTextures[m_meshModel], (float)m_scene.timer->NowValue());
        d->SetIndices(&m_scene.meshIndices, 0);
        d->PushMultMatrix(&m_world);
        d->SetVertexBuffer(&m_scene.meshVertices);
        d->DrawIndexedPrimitive(PRIM_TRIANGLESTRIP, m_meshModel * MESH_VERTICES, MESH_VERTICES,
                                m_meshModel * MESH_INDICES, MESH_TRIANGLES);
        d->PopMatrix(true);
    }

private:
    Scene& m_scene;
    int m_meshModel;
    Matrix4 m_world;
};

class BenchHooks : public LevelDrawHooks
{
public:
    explicit BenchHooks(Scene& scene) : m_scene(scene) {}
    void SetCausticsProjection(int stage, float strength) override
    {
        Matrix4 m = CausticsProjection(strength, CAUSTICS_SCALE);
        m_scene.device->SetTexGenProjection(stage, &m, false);
    }
    void DrawActors() override { actorsDrawn = DrawVisibleActors(actors, hero, frustum); }
    void DrawDecorations() override { UpdateAndDrawList(decorations, (int)m_scene.timer->m_frameTime); }
    void DrawHero() override
    {
        if (hero)
            hero->Draw();
    }
    void DrawBubbles() override {}

    std::vector<Actor*> actors;
    std::vector<Actor*> decorations;
    Actor* hero = nullptr;
    Frustum frustum;
    int actorsDrawn = 0;

private:
    Scene& m_scene;
};

// The backdrop pass of the decorations (the Game's first decoration pass).
void DrawBackdrop(Scene& s)
{
    RenderDevice* d = s.device;
    d->PushSetLighting(false);
    d->PushSetBlendMode(0);
    d->PushSetCullMode(2);
    d->PushSetDepthMode(3);
    d->SetTextureStageOp(0, 1, 3);
    d->SetTextureStageOp(0, 0, 0);
    d->SetTextureStageOp(1, 1, 14);
    d->SetTextureStageOp(1, 0, 0);
    d->SetTexture(0, &s.causticsTexture, -1.0f);
    d->SetTexture(1, &s.groundTexture, -1.0f);
    d->SetVertexBuffer(&s.backdropVertices);
    d->SetIndices(&s.backdropIndices, 0);
    d->DrawIndexedPrimitive(PRIM_TRIANGLESTRIP, 0, BACKDROP_VERTICES, 0, s.backdropIndexCount - 3);
    d->PopDepthMode();
    d->PopBlendMode();
    d->PopCullMode();
    d->PopLighting();
    d->ApplyMatrix();
}

// One draw as Direct3D 8 saw it.
const D3DRENDERSTATETYPE CAPTURED_STATES[] = {
    D3DRS_ZENABLE,
    D3DRS_ZWRITEENABLE,
    D3DRS_ZFUNC,
    D3DRS_CULLMODE,
    D3DRS_LIGHTING,
    D3DRS_AMBIENT,
    D3DRS_FOGENABLE,
    D3DRS_FOGCOLOR,
    D3DRS_FOGSTART,
    D3DRS_FOGEND,
    D3DRS_FOGVERTEXMODE,
    D3DRS_FOGTABLEMODE,
    D3DRS_ALPHABLENDENABLE,
    D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,
    D3DRS_ALPHATESTENABLE,
    D3DRS_ALPHAREF,
    D3DRS_ALPHAFUNC,
    D3DRS_TEXTUREFACTOR,
    D3DRS_SPECULARENABLE,
    D3DRS_NORMALIZENORMALS,
    D3DRS_COLORVERTEX,
    D3DRS_SHADEMODE,
    D3DRS_FILLMODE,
    D3DRS_ZBIAS,
};
const D3DTEXTURESTAGESTATETYPE CAPTURED_STAGE_STATES[] = {
    D3DTSS_COLOROP,
    D3DTSS_COLORARG1,
    D3DTSS_COLORARG2,
    D3DTSS_COLORARG0,
    D3DTSS_ALPHAOP,
    D3DTSS_ALPHAARG1,
    D3DTSS_ALPHAARG2,
    D3DTSS_ALPHAARG0,
    D3DTSS_RESULTARG,
    D3DTSS_TEXCOORDINDEX,
    D3DTSS_TEXTURETRANSFORMFLAGS,
    D3DTSS_ADDRESSU,
    D3DTSS_ADDRESSV,
    D3DTSS_ADDRESSW,
    D3DTSS_MINFILTER,
    D3DTSS_MAGFILTER,
    D3DTSS_MIPFILTER,
    D3DTSS_MIPMAPLODBIAS,
    D3DTSS_MAXANISOTROPY,
};
const D3DTRANSFORMSTATETYPE CAPTURED_TRANSFORMS[] = {D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_WORLD, D3DTS_TEXTURE0,
                                                     D3DTS_TEXTURE1};
const int RS_COUNT = sizeof(CAPTURED_STATES) / sizeof(CAPTURED_STATES[0]);
const int TSS_COUNT = sizeof(CAPTURED_STAGE_STATES) / sizeof(CAPTURED_STAGE_STATES[0]);
const int XF_COUNT = sizeof(CAPTURED_TRANSFORMS) / sizeof(CAPTURED_TRANSFORMS[0]);
const int STAGES = 2;

struct RawDraw
{
    DWORD renderStates[RS_COUNT];
    DWORD stageStates[STAGES][TSS_COUNT];
    IDirect3DBaseTexture8* textures[STAGES];
    IDirect3DVertexBuffer8* stream;
    UINT stride;
    DWORD shader;
    IDirect3DIndexBuffer8* indices;
    UINT baseVertex;
    D3DMATRIX transforms[XF_COUNT];
    D3DMATERIAL8 material;
    D3DPRIMITIVETYPE type;
    UINT minIndex, vertices, start, count;
};

// The render device, recording each indexed draw with the Direct3D state
// it was drawn with while capturing.
class CapturingDevice : public D3D8Device
{
public:
    bool DrawIndexedPrimitive(int type, int minIndex, int numVertices, int startIndex, int primCount) override
    {
        bool drawn = D3D8Device::DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, primCount);
        if (capturing && drawn)
            Capture(type, minIndex, numVertices, startIndex, primCount);
        return drawn;
    }
    void ReleaseCaptured()
    {
        for (RawDraw& r : draws) {
            for (IDirect3DBaseTexture8* t : r.textures)
                if (t)
                    t->Release();
            if (r.stream)
                r.stream->Release();
            if (r.indices)
                r.indices->Release();
        }
        draws.clear();
    }

    bool capturing = false;
    std::vector<RawDraw> draws;

private:
    void Capture(int type, int minIndex, int numVertices, int startIndex, int primCount)
    {
        IDirect3DDevice8* d = Direct3DDevice();
        RawDraw r = {};
        for (int i = 0; i < RS_COUNT; ++i)
            d->GetRenderState(CAPTURED_STATES[i], &r.renderStates[i]);
        for (int s = 0; s < STAGES; ++s) {
            for (int i = 0; i < TSS_COUNT; ++i)
                d->GetTextureStageState((DWORD)s, CAPTURED_STAGE_STATES[i], &r.stageStates[s][i]);
            d->GetTexture((DWORD)s, &r.textures[s]);
        }
        d->GetStreamSource(0, &r.stream, &r.stride);
        d->GetVertexShader(&r.shader);
        d->GetIndices(&r.indices, &r.baseVertex);
        for (int i = 0; i < XF_COUNT; ++i)
            d->GetTransform(CAPTURED_TRANSFORMS[i], &r.transforms[i]);
        d->GetMaterial(&r.material);
        r.type = (D3DPRIMITIVETYPE)(type + 1);
        r.minIndex = (UINT)minIndex;
        r.vertices = (UINT)numVertices;
        r.start = (UINT)startIndex;
        r.count = (UINT)primCount;
        draws.push_back(r);
    }
};

struct BenchLevel
{
    Scene scene;
    GroundDeviceBuffers buffers;
    Ground ground;
    uint32_t cells[LEVEL_SIZE * LEVEL_SIZE] = {};
    LevelDrawInputs inputs;
    Matrix4 view, projection;
};

// Seconds from BeginScene to EndScene of the last frame drawn.
double lastSubmit = 0;

// The render target's pixels (32-bit formats), read before Present.
std::vector<uint32_t> ReadTarget(IDirect3DDevice8* d)
{
    std::vector<uint32_t> pixels;
    IDirect3DSurface8* target = nullptr;
    if (FAILED(d->GetRenderTarget(&target)) || !target)
        return pixels;
    D3DSURFACE_DESC desc;
    IDirect3DSurface8* copy = nullptr;
    if (SUCCEEDED(target->GetDesc(&desc)) && (desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8) &&
        SUCCEEDED(d->CreateImageSurface(desc.Width, desc.Height, desc.Format, &copy)) &&
        SUCCEEDED(d->CopyRects(target, nullptr, 0, copy, nullptr))) {
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            pixels.resize((size_t)desc.Width * desc.Height);
            for (UINT y = 0; y < desc.Height; ++y)
                memcpy(&pixels[(size_t)y * desc.Width], (const uint8_t*)locked.pBits + (size_t)y * locked.Pitch,
                       desc.Width * 4);
            copy->UnlockRect();
        }
    }
    if (copy)
        copy->Release();
    target->Release();
    for (uint32_t& p : pixels)
        p &= 0x00FFFFFFu;
    return pixels;
}

void EngineFrame(CapturingDevice* device, BenchLevel& level, BenchHooks& hooks,
                 std::vector<uint32_t>* readBack = nullptr)
{
    ++level.scene.timer->m_frameCount;
    double start = BenchSeconds();
    device->BeginScene();
    device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, CLEAR_COLOUR);
    device->LoadMatrix(&level.view);
    device->LoadProjection(&level.projection);
    device->SetTexture(0, nullptr, 0);
    device->SetTexture(1, nullptr, 0);
    hooks.frustum.Build(device, 5000, 1.0f, 5.0f, PI_F / 4);
    device->PushSetFogEnable(true);
    device->PushSetFogColor(0xFF062A70u);
    device->PushSetFogVertexMode(3);
    device->PushSetFogStart(850.0f);
    device->PushSetFogEnd(3100.0f);
    DrawBackdrop(level.scene);
    device->PushSetAmbient(0xFFFFFFFFu);
    // The Game's level drawing: the rebuild when dirty, then the steps.
    if (level.ground.m_dirty) {
        DeviceGroundAccess access(*device, level.buffers);
        level.ground.RebuildIfDirty(SourceOf(level.cells), access);
    }
    DrawLevelSteps(*device, level.buffers, level.ground, level.inputs, hooks);
    device->PopAmbient();
    device->PopFogEnd();
    device->PopFogStart();
    device->PopFogVertexMode();
    device->PopFogColor();
    device->PopFogEnable();
    device->EndScene();
    lastSubmit = BenchSeconds() - start;
    if (readBack)
        *readBack = ReadTarget(device->Direct3DDevice());
    device->Present();
}

// The captured frame as raw calls, each state only when it changed.
void RawFrame(IDirect3DDevice8* d, const std::vector<RawDraw>& draws, std::vector<uint32_t>* readBack = nullptr)
{
    double start = BenchSeconds();
    d->BeginScene();
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, CLEAR_COLOUR, 1.0f, 0);
    const RawDraw* last = nullptr;
    for (const RawDraw& r : draws) {
        for (int i = 0; i < RS_COUNT; ++i)
            if (!last || last->renderStates[i] != r.renderStates[i])
                d->SetRenderState(CAPTURED_STATES[i], r.renderStates[i]);
        for (int s = 0; s < STAGES; ++s) {
            for (int i = 0; i < TSS_COUNT; ++i)
                if (!last || last->stageStates[s][i] != r.stageStates[s][i])
                    d->SetTextureStageState((DWORD)s, CAPTURED_STAGE_STATES[i], r.stageStates[s][i]);
            if (!last || last->textures[s] != r.textures[s])
                d->SetTexture((DWORD)s, r.textures[s]);
        }
        for (int i = 0; i < XF_COUNT; ++i)
            if (!last || memcmp(&last->transforms[i], &r.transforms[i], sizeof(D3DMATRIX)) != 0)
                d->SetTransform(CAPTURED_TRANSFORMS[i], &r.transforms[i]);
        if (!last || memcmp(&last->material, &r.material, sizeof(D3DMATERIAL8)) != 0)
            d->SetMaterial(&r.material);
        if (!last || last->shader != r.shader)
            d->SetVertexShader(r.shader);
        if (!last || last->stream != r.stream || last->stride != r.stride)
            d->SetStreamSource(0, r.stream, r.stride);
        if (!last || last->indices != r.indices || last->baseVertex != r.baseVertex)
            d->SetIndices(r.indices, r.baseVertex);
        d->DrawIndexedPrimitive(r.type, r.minIndex, r.vertices, r.start, r.count);
        last = &r;
    }
    d->EndScene();
    lastSubmit = BenchSeconds() - start;
    if (readBack)
        *readBack = ReadTarget(d);
    d->Present(nullptr, nullptr, nullptr, nullptr);
}

// Engine and raw frames in alternating rounds; fps[0] engine, fps[1] raw,
// and the mean submission time of each in ms.
template <class EngineFrameFn, class RawFrameFn>
void Measure(D3D8Device* device, int frames, EngineFrameFn engine, RawFrameFn raw, double* fps, double* submitMs)
{
    double submitted[2] = {0, 0};
    int counted[2] = {0, 0};
    BenchTimePaths(
        2, frames, BenchRounds{ROUNDS, WARM_UP_FRAMES},
        [device](int p) {
            if (p == 0)
                device->ApplyStateCache();
        },
        [&](int p, bool counts) {
            if (p == 0)
                engine();
            else
                raw();
            if (counts) {
                submitted[p] += lastSubmit;
                ++counted[p];
            }
        },
        fps);
    for (int p = 0; p < 2; ++p)
        submitMs[p] = counted[p] > 0 ? 1000.0 * submitted[p] / counted[p] : 0;
}


// A flat 64 x 64 texture of one grey value; -1 when textures are not
// available.
TextureHandle FlatTexture(RenderDevice* device, uint8_t value)
{
    TextureHandle texture = -1;
    std::vector<uint8_t> pixels(64 * 64, value);
    if (!device->CreateTexture(&texture, 64, 64, 3) || !device->FillTexture(&texture, 64, 64, pixels.data(), 3, 0))
        return -1;
    return texture;
}

bool MakeScene(Scene& s)
{
    RenderDevice* d = s.device;
    if (!d->CreateVertexBuffer(&s.meshVertices, VF_XYZ_NORMAL_TEX1, MESH_MODELS * MESH_VERTICES, 0) ||
        !d->CreateIndexBuffer(&s.meshIndices, MESH_MODELS * MESH_INDICES, false) ||
        !d->CreateVertexBuffer(&s.backdropVertices, VF_XYZ_DIFFUSE_TEX2, BACKDROP_VERTICES, 0) ||
        !d->CreateIndexBuffer(&s.backdropIndices, 48, false))
        return false;
    void* v = d->LockVertexBuffer(&s.meshVertices, 0, 0, 0);
    if (!v)
        return false;
    FillMeshes(static_cast<ModelVertex*>(v));
    d->UnlockVertexBuffer(&s.meshVertices);
    void* i = d->LockIndexBuffer(&s.meshIndices, 0, 0, 0);
    if (!i)
        return false;
    BuildStripIndices(static_cast<uint16_t*>(i), MESH_GRID, MESH_MODELS);
    d->UnlockIndexBuffer(&s.meshIndices);
    v = d->LockVertexBuffer(&s.backdropVertices, BACKDROP_VERTICES, 0, 0);
    if (!v)
        return false;
    BuildBackdropVertices(static_cast<GroundVertex*>(v), LEVEL_SIZE);
    d->UnlockVertexBuffer(&s.backdropVertices);
    i = d->LockIndexBuffer(&s.backdropIndices, 0, 0, 0);
    if (!i)
        return false;
    s.backdropIndexCount = BuildStripIndices(static_cast<uint16_t*>(i), 3, 1);
    d->UnlockIndexBuffer(&s.backdropIndices);
    for (int k = 0; k < MESH_MODELS; ++k)
        s.meshTextures[k] = FlatTexture(d, (uint8_t)(0x60 + 0x30 * k));
    s.groundTexture = FlatTexture(d, 0x90);
    s.causticsTexture = FlatTexture(d, 0xC0);
    return true;
}

void ReleaseScene(Scene& s)
{
    RenderDevice* d = s.device;
    d->ReleaseVertexBuffer(&s.meshVertices);
    d->ReleaseIndexBuffer(&s.meshIndices);
    d->ReleaseVertexBuffer(&s.backdropVertices);
    d->ReleaseIndexBuffer(&s.backdropIndices);
    for (TextureHandle* t : {
             &s.meshTextures[0],
             &s.meshTextures[1],
             &s.meshTextures[2],
             &s.groundTexture,
             &s.causticsTexture,
         })
        if (*t >= 0)
            d->ReleaseTexture(t);
}

// The level's actors: one on every fourth cell that is not rock, and the
// hero; the decorations: corals and fish placed by the antItem grid.
void MakeActors(BenchLevel& level, BenchHooks& hooks, std::vector<MeshActor*>& owned)
{
    float floor = WALLS_SCALE * 100.0f;
    int k = 0;
    for (int y = 0; y < LEVEL_SIZE; ++y)
        for (int x = 0; x < LEVEL_SIZE; ++x)
            if (!(level.cells[y * LEVEL_SIZE + x] & 0x80) && (x + 3 * y) % 4 == 0) {
                owned.push_back(
                    new MeshActor(level.scene, k, Vec3Set(100.0f * x + 50, floor, 100.0f * y + 50), 0.7f * (float)k));
                hooks.actors.push_back(owned.back());
                ++k;
            }
    owned.push_back(new MeshActor(level.scene, 0, Vec3Set(450, floor, 350), 0));
    hooks.hero = owned.back();
    hooks.actors.push_back(hooks.hero);
    for (int n = 0; n < 40; ++n) {
        AntItem item = {n % 4 == 0 ? 12 + n % 9 : 21 + n % 46, (n * 17) % (3 * LEVEL_SIZE), (n * 7) % 31};
        DecorationClass cls = DecorationClassOf(item.id, LEVEL_SIZE);
        Vector3 position;
        if (cls.kind == DECORATION_NONE || !PlaceDecoration(item, LEVEL_SIZE, cls.height, &position))
            continue;
        owned.push_back(new MeshActor(level.scene, n, position, 0.3f * (float)n));
        hooks.decorations.push_back(owned.back());
    }
}

// The first, median and mean of a set of timings in ms and as engine
// frames.
void PrintRebuild(const char* what, std::vector<double> seconds, double frameMs)
{
    if (seconds.empty())
        return;
    double first = 1000.0 * seconds[0], mean = 0;
    for (double t : seconds)
        mean += 1000.0 * t / (double)seconds.size();
    std::sort(seconds.begin(), seconds.end());
    double median = 1000.0 * seconds[seconds.size() / 2];
    auto frames = [frameMs](double ms) { return frameMs > 0 ? ms / frameMs : 0; };
    printf("%-27s first %.3f ms (%.3f frames), median %.3f ms (%.3f frames), mean %.3f ms (%.3f frames)\n", what, first,
           frames(first), median, frames(median), mean, frames(mean));
}

}  // namespace

int main(int argc, char** argv)
{
    int frames = BenchStart(argc, argv, 300);
    HWND window = BenchOpenWindow("LevelBench", "level bench", WIDTH, HEIGHT);
    FrameTimer timer;
    timer.m_frameTime = 16;
    coreServices->m_timer = &timer;

    CapturingDevice* device = new CapturingDevice;
    BenchLevel* level = new BenchLevel;
    level->scene.device = device;
    level->scene.timer = &timer;
    if (!BenchCreateDevice(device) || !level->buffers.Create(*device) ||
        !MakeScene(level->scene)) {
        printf("FAILED: no render device\n");
        return 1;
    }
    if (level->scene.causticsTexture < 0)
        printf("note: textures are not available on this device; both paths draw untextured\n");
    PictureCellCodes(PlayedRows(), level->cells, LEVEL_SIZE);
    level->inputs.passNo = FlatTexture(device, 0xB0);
    level->inputs.fins = FlatTexture(device, 0x80);
    level->inputs.blocking = FlatTexture(device, 0x50);
    level->inputs.background = FlatTexture(device, 0x70);
    level->inputs.caustics = level->scene.causticsTexture;
    level->inputs.diffuseBackground = SourceOf(level->cells).diffuseBackground;
    level->projection = PlayProjection();
    BenchHooks hooks(level->scene);
    std::vector<MeshActor*> owned;
    MakeActors(*level, hooks, owned);
    level->view = PlayView(hooks.hero->m_pos);
    level->ground.MarkDirty();

    // The first engine frame builds the ground; the next one is captured.
    EngineFrame(device, *level, hooks);
    device->capturing = true;
    EngineFrame(device, *level, hooks);
    device->capturing = false;
    IDirect3DDevice8* d = device->Direct3DDevice();
    std::vector<RawDraw> draws = device->draws;
    double fps[2], submitMs[2];
    Measure(
        device, frames, [&] { EngineFrame(device, *level, hooks); }, [&] { RawFrame(d, draws); }, fps, submitMs);
    // Both paths draw the same picture.
    std::vector<uint32_t> enginePicture, rawPicture;
    device->ApplyStateCache();
    EngineFrame(device, *level, hooks, &enginePicture);
    RawFrame(d, draws, &rawPicture);
    size_t differing = 0, drawn = 0;
    for (size_t i = 0; i < enginePicture.size() && i < rawPicture.size(); ++i) {
        differing += enginePicture[i] != rawPicture[i] ? 1 : 0;
        drawn += enginePicture[i] != (CLEAR_COLOUR & 0x00FFFFFFu) ? 1 : 0;
    }
    bool samePicture = !enginePicture.empty() && enginePicture.size() == rawPicture.size() && differing == 0;
    device->ApplyStateCache();

    // One worst-case full rebuild, as the Game's ground rebuild makes it,
    // into buffers of the Game's sizes.
    uint32_t worst[LEVEL_SIZE * LEVEL_SIZE] = {};
    PictureCellCodes(CheckeredRows(), worst, LEVEL_SIZE);
    GroundDeviceBuffers worstBuffers;
    std::vector<double> full, partial;
    Ground* worstGround = new Ground;
    int worstWalls = 0, worstTops = 0;
    if (worstBuffers.Create(*device)) {
        DeviceGroundAccess access(*device, worstBuffers);
        for (int r = 0; r < REBUILDS; ++r) {
            double start = BenchSeconds();
            worstGround->Rebuild(SourceOf(worst), access, true);
            full.push_back(BenchSeconds() - start);
            start = BenchSeconds();
            worstGround->Rebuild(SourceOf(worst), access, false);
            partial.push_back(BenchSeconds() - start);
        }
        worstWalls = worstGround->m_walls;
        worstTops = worstGround->m_rockTops;
    }
    worstBuffers.Release(*device);
    delete worstGround;

    int engineDraws = (int)draws.size();
    int actorsDrawn = hooks.actorsDrawn;
    int actors = (int)hooks.actors.size() - 1;
    int decorations = (int)hooks.decorations.size();
    int earth = level->ground.m_earthTops, rock = level->ground.m_rockTops, walls = level->ground.m_walls;
    device->ReleaseCaptured();
    for (MeshActor* a : owned)
        delete a;
    for (TextureHandle* t :
         {&level->inputs.passNo, &level->inputs.fins, &level->inputs.blocking, &level->inputs.background})
        if (*t >= 0)
            device->ReleaseTexture(t);
    ReleaseScene(level->scene);
    level->buffers.Release(*device);
    delete level;
    device->Release();
    coreServices->m_timer = nullptr;
    DestroyWindow(window);

    double frameMs = fps[0] > 0 ? 1000.0 / fps[0] : 0;
    printf("frames per path: %d; level %d x %d: %d earth tops, %d rock tops, %d walls; %d of %d actors in view, "
           "the hero, %d decorations; %d draws a frame\n",
           frames, LEVEL_SIZE, LEVEL_SIZE, earth, rock, walls, actorsDrawn, actors, decorations, engineDraws);
    printf("level, engine:              %8.1f fps\n", fps[0]);
    printf("level, raw calls:           %8.1f fps\n", fps[1]);
    BenchPrintRatio("level, engine / raw:        ", fps[0], fps[1]);
    printf("submission, engine:         %8.3f ms a frame (BeginScene to EndScene)\n", submitMs[0]);
    printf("submission, raw calls:      %8.3f ms a frame\n", submitMs[1]);
    BenchPrintRatio("submission, engine / raw:   ", submitMs[0], submitMs[1]);
    if (enginePicture.empty())
        printf("note: the render target could not be read; the pictures were not compared\n");
    else
        printf("raw frame against engine frame: %zu of %zu pixels differ (%zu pixels drawn over the clear colour)\n",
               differing, enginePicture.size(), drawn);
    printf("worst-case map: %d walls, %d rock tops; %d rebuilds right after the frames\n", worstWalls, worstTops,
           REBUILDS);
    PrintRebuild("full ground rebuild", full, frameMs);
    PrintRebuild("ground-only rebuild (dig)", partial, frameMs);
    if (fps[0] <= 0 || fps[1] <= 0 || engineDraws == 0 || worstWalls == 0 || full.empty()) {
        printf("FAILED: a path drew no frames or the rebuild made nothing\n");
        return 1;
    }
    if (!enginePicture.empty() && !samePicture) {
        printf("FAILED: the raw calls do not draw the engine's frame\n");
        return 1;
    }
    EndTestProcess(0);
}
