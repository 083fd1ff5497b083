// One animated model (its strip made by the device) and one particle system
// on Wine's real Direct3D 8 under the test display, checked in the
// screenshot's pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "animatedmodel.h"
#include "benchmark.h"
#include "enginecore.h"
#include "particles.h"
#include "samwriter.h"
#include "screenshot_image.h"
#include "strip_device.h"
#include "stringkvx.h"

namespace {

// Only the low 24 bits, the grey 0x101010, are compared with the screenshot; the alpha byte is
// masked off there.
const uint32_t CLEAR = 0xFF101010u;

void IgnoreLine(const String&) {}

// A world-space batch drawn from one dynamic buffer with a quad index list.
class DeviceBatch : public WorldQuadBatch
{
public:
    explicit DeviceBatch(RenderDevice* device) : m_device(device) {}
    // The class has no destructor that frees its buffers, so the test has to call this while the
    // device still exists.
    void Release()
    {
        m_device->ReleaseVertexBuffer(&m_vb);
        m_device->ReleaseIndexBuffer(&m_ib);
    }
    void Begin(int) override
    {
        m_count = 0;
        // A handle below 0 means the buffer is not made yet, so the first Begin creates it and
        // later ones reuse it.
        if (m_vb < 0)
            m_device->CreateVertexBuffer(&m_vb, VF_XYZ_DIFFUSE_TEX1, 4 * QUADS, VB_DYNAMIC);
        // The index list is the same for any number of quads, so it is filled once and kept.
        if (m_ib >= 0)
            return;
        m_device->CreateIndexBuffer(&m_ib, 6 * QUADS, false);
        uint16_t* i = static_cast<uint16_t*>(m_device->LockIndexBuffer(&m_ib, 0, 0, 0));
        for (int q = 0; i && q < QUADS; ++q) {
            // Two triangles share the edge between corners 0 and 2. Quad 1 gives 5, 6, 4 and 4, 6,
            // 7; the last quad ends at index 255, well inside 16 bits.
            const uint16_t quad[6] = {uint16_t(4 * q + 1), uint16_t(4 * q + 2), uint16_t(4 * q),
                                      uint16_t(4 * q),     uint16_t(4 * q + 2), uint16_t(4 * q + 3)};
            memcpy(i + 6 * q, quad, sizeof(quad));
        }
        m_device->UnlockIndexBuffer(&m_ib);
    }
    WorldQuadVertex* ReserveWorldQuad() override
    {
        // The array holds 64 quads. A 65th request gets null and leaves the count alone; nothing
        // is flushed here to make room.
        if (m_count + 4 > 4 * QUADS)
            return nullptr;
        m_count += 4;
        return &m_vertices[m_count - 4];
    }
    void Flush() override
    {
        int first = 0;
        // An empty batch locks and draws nothing. The append lock reports in first where its
        // vertices start in the dynamic buffer.
        void* v = m_count ? m_device->LockVertexBufferAppend(&m_vb, m_count, &first) : nullptr;
        if (!v)
            return;
        memcpy(v, m_vertices, sizeof(WorldQuadVertex) * size_t(m_count));
        m_device->UnlockVertexBuffer(&m_vb);
        m_device->SetVertexBuffer(&m_vb);
        // The stored indices count from 0, so first is passed as the base that moves them to the
        // vertices just appended.
        m_device->SetIndices(&m_ib, first);
        // Four vertices make two triangles, hence half the vertex count: 10 particles are 40
        // vertices and 20 triangles.
        m_device->DrawIndexedPrimitive(PRIM_TRIANGLELIST, 0, m_count, 0, m_count / 2);
        m_count = 0;
    }

private:
    static const int QUADS = 64;
    RenderDevice* m_device;
    VertexBufferHandle m_vb = -1;
    IndexBufferHandle m_ib = -1;
    WorldQuadVertex m_vertices[4 * QUADS];
    int m_count = 0;
};

// Pixels of the box of image whose colour passes the test.
template <typename Test>
int CountPixels(const ScreenImage& image, int x0, int y0, int x1, int y1, Test test)
{
    // The box leaves out x1 and y1, so 440..560 by 180..300 covers 120 x 120 pixels.
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += test(image.At(x, y)) ? 1 : 0;
    return n;
}

// A square of 300 x 300 units left of the centre, hanging on its bone; the
// animation keeps the bone still.
const char* const MODEL =
    "bone body - 0 0 0  0 0 0 1\n"
    "mesh body rigid\n"
    "vertex -400 -200 0  0 0 -1  0 0\n"
    "vertex -100 -200 0  0 0 -1  1 0\n"
    "vertex -100 100 0  0 0 -1  1 1\n"
    "vertex -400 100 0  0 0 -1  0 1\n"
    "triangle 0 1 2\ntriangle 0 2 3\n"
    "animation STAND0 100\n"
    "frame\nkey body 0 0 0 0 0 0 1\nframe\nkey body 0 0 0 0 0 0 1\nframe\nkey body 0 0 0 0 0 0 1\n";

// Copies the model's rigid strips into the shared buffers as the game does.
bool FillShared(RenderDevice* device, AnimatedModel& model, VertexBufferHandle* vb, IndexBufferHandle* ib)
{
    ModelVertex* v = static_cast<ModelVertex*>(device->LockVertexBuffer(vb, 0, 0, 0));
    uint16_t* i = static_cast<uint16_t*>(device->LockIndexBuffer(ib, 0, 0, 0));
    int vertices = 0, indices = 0;
    for (int m = 0; v && i && m < model.m_meshCount; ++m) {
        ModelMesh& mesh = model.m_meshes[m];
        // Skinned meshes are drawn from the buffers of each AnimationState, and a mesh with bone
        // -1 has no strip to show.
        if (mesh.skinned || mesh.bone < 0)
            continue;
        // Draw is given only the shared buffer, so the mesh itself has to remember where its part
        // begins.
        mesh.firstVertex = vertices;
        mesh.firstIndex = indices;
        // The copy in the space of the bone is used, because the bone's matrix is applied when the
        // mesh is drawn. The caller must have made both buffers large enough for the strips.
        memcpy(v + vertices, mesh.boneVertices, sizeof(ModelVertex) * size_t(mesh.stripVertexCount));
        // Indices are moved on by the vertices already stored: after a strip of 4 vertices, index
        // 0 of the next one becomes 4.
        for (int k = 0; k < mesh.stripIndexCount; ++k)
            i[indices + k] = uint16_t(mesh.stripIndices[k] + vertices);
        vertices += mesh.stripVertexCount;
        indices += mesh.stripIndexCount;
    }
    device->UnlockVertexBuffer(vb);
    device->UnlockIndexBuffer(ib);
    // A model without a rigid strip also counts as a failure, since the test would have nothing to
    // see.
    return v && i && vertices > 0;
}

}  // namespace

TEST(ModelDisplay, ModelAndParticlesAppearOnScreen)
{
    char temp[MAX_PATH], previous[MAX_PATH], folder[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps two runs at the same time out of each other's folder.
    snprintf(folder, sizeof(folder), "%smodels_display_%lu", temp, GetCurrentProcessId());
    CreateDirectoryA(folder, nullptr);
    // square.sam is written and loaded by its bare name, so this folder has to be the current one
    // before either happens.
    SetCurrentDirectoryA(folder);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ModelDisplayTest";
    RegisterClassA(&wc);
    HWND window = CreateWindowA("ModelDisplayTest", "model test", WS_OVERLAPPEDWINDOW, 0, 0, 660, 500, nullptr, nullptr,
                                wc.hInstance, nullptr);
    ShowWindow(window, SW_SHOW);
    // The window and the size are set before Init, which is handed engineCore.
    engineCore.m_mainWnd = (HWND__*)window;
    engineCore.vidWidth.Set("640");
    engineCore.vidHeight.Set("480");
    TestStripDevice* device = new TestStripDevice();
    device->realStrips = true;
    ASSERT_TRUE(device->Init(IgnoreLine, &engineCore) && device->CreateDevice());

    SamSource source;
    std::string error;
    ASSERT_TRUE(SamParseText(MODEL, &source, &error)) << error;
    SamChunkImages chunks;
    SamEncode(source, &chunks);
    ASSERT_TRUE(SamWriteFile("square.sam", chunks));
    AnimatedModel model;
    ASSERT_TRUE(model.Load(device, String("square.sam"), true));
    // The keys are the same in all three frames, yet that does not make the model static.
    EXPECT_FALSE(model.m_static);
    VertexBufferHandle shared = -1;
    IndexBufferHandle indices = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&shared, VF_XYZ_NORMAL_TEX1, 64, 0));
    ASSERT_TRUE(device->CreateIndexBuffer(&indices, 64, false));
    ASSERT_TRUE(FillShared(device, model, &shared, &indices));
    AnimationState state;
    state.Bind(device, model);
    state.SetAnimation(ANIM_STAND0);
    state.Advance(10);

    // Green particles around (250, 0), 40 units wide, living long.
    PSystem system;
    // Equal limits leave no spread in the lifetime.
    system.lifeMin = system.lifeMax = 10.0f;
    for (int i = 0; i < PARTICLE_CURVE_SIZE; ++i) {
        // Every entry is the same, so colour does not depend on age. Green 0xC0 added to the clear
        // colour's 0x10 gives 0xD0, above the 0xA0 asked for below.
        system.colourCurve[i] = 0x0000C000u;
        system.sizeCurve[i] = 20.0f;
    }
    system.startOffset = ParticleRangeBlock{RANGE_BOX, {{220, 260, 0, 0}, {-40, 0, 0, 0}, {0, 0, 0, 0}}};
    ParticlePool pool;
    system.Update(pool, 1.0f, 1.0f);
    // Checked before drawing, so that a fault in the simulation is not taken for one in the
    // rendering.
    ASSERT_EQ(10, pool.m_drawCount);
    DeviceBatch batch(device);

    Matrix4 view, projection, world = MatrixIdentity();
    BenchmarkCamera(&view, &projection);
    ScreenImage image;
    for (int frame = 0; frame < 2; ++frame)  // the first frame compiles shaders
    {
        ASSERT_TRUE(device->BeginScene());
        device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, CLEAR);
        device->LoadMatrix(&view);
        device->LoadProjection(&projection);
        device->SetLighting(false);
        device->SetDepthMode(0);
        device->SetCullMode(0);
        device->SetTextureStageOp(0, 1, 2);
        device->SetTextureStageOp(0, 0, 2);
        device->SetBlendMode(0);
        model.Skin(device, state);
        // The batch's Flush sets its own index buffer, so the model's has to be set again in each
        // frame before Draw.
        device->SetIndices(&indices, 0);
        EXPECT_EQ(1, model.Draw(device, world, state, &shared));
        system.Render(device, batch, pool);
        device->EndScene();
        ASSERT_GE(device->SaveScreenshot(), 0);
        device->Present();
        ASSERT_TRUE(TakeScreenImage(&image));
    }
    ASSERT_EQ(640, image.width);
    EXPECT_EQ(CLEAR & 0xFFFFFF, image.At(5, 5));
    // The square covers screen x 64..256, y 192..336 and is white (unlit,
    // no diffuse colour in its vertices).
    EXPECT_EQ(0xFFFFFFu, image.At(160, 264));
    // World x maps to 320 + 0.64x and y to 240 - 0.48y. This pixel is about (-375, -167), inside
    // triangle 0 2 3 near the lower left corner, while the one above lies at the centre on the
    // shared diagonal.
    EXPECT_EQ(0xFFFFFFu, image.At(80, 320));
    // The particles add green over the clear colour near screen x 460..520.
    int green =
        CountPixels(image, 440, 180, 560, 300, [](uint32_t c) { return ((c >> 8) & 0xFF) > 0xA0 && (c >> 16) < 0x40; });
    // 400 of the box's 14400 pixels are enough, so the exact places of the particles do not
    // matter.
    EXPECT_GT(green, 400);

    // Everything that holds buffers is released before the device that made them.
    state.Release(device);
    model.Release(device);
    system.Release(device);
    batch.Release();
    device->ReleaseVertexBuffer(&shared);
    device->ReleaseIndexBuffer(&indices);
    device->Release();
    DestroyWindow(window);
    // Windows does not remove a folder that is a process's current directory, so the old one is
    // restored first.
    SetCurrentDirectoryA(previous);
    DeleteFileA((std::string(folder) + "\\square.sam").c_str());
    RemoveDirectoryA(folder);
}
