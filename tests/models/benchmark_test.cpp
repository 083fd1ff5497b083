#include <stdlib.h>

#include <set>

#include "benchmark.h"
#include "model_fixture.h"

namespace {

uint32_t fastClock = 0;

// Every reading is a quarter second later: a measurement takes 8 frames.
uint32_t FastClock()
{
    fastClock += 250;
    return fastClock;
}

void Collect(const char* text, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(text); }

}  // namespace

TEST(BenchmarkScene, GridStripAndListSpanTheGridWithOneWinding)
{
    std::vector<ModelVertex> vertices(BENCH_VERTICES);
    BuildBenchmarkVertices(vertices.data());
    EXPECT_FLOAT_EQ(-1.625f, vertices[0].position.x);
    EXPECT_FLOAT_EQ(0.05f, vertices[0].position.y);
    const ModelVertex& last = vertices[BENCH_VERTICES - 1];
    EXPECT_NEAR(5 * 0.008f + 1200 * 0.0027083333f - 1.625f, last.position.x, 1e-5f);
    EXPECT_FLOAT_EQ(1.0f, last.u);
    EXPECT_NEAR(1.0f, last.v, 1e-6f);

    std::vector<uint16_t> strip(BENCH_STRIP_INDICES);
    BuildBenchmarkStrip(strip.data());
    EXPECT_EQ((std::vector<uint16_t>{0, 6, 1, 7, 2, 8, 3, 9, 4, 10, 5, 11, 17, 10, 16, 9, 15}),
              std::vector<uint16_t>(strip.begin(), strip.begin() + 17));
    EXPECT_EQ(7205, *std::max_element(strip.begin(), strip.end()));
    EXPECT_EQ(12, strip[22]);  // the first pair ends on vertex 12,
    EXPECT_EQ(18, strip[23]);  // where the second pair starts

    std::vector<uint16_t> list(BENCH_LIST_INDICES);
    StripToTriangleList(strip.data(), BENCH_STRIP_INDICES, list.data());
    EXPECT_EQ((std::vector<uint16_t>{0, 6, 1, 1, 6, 7}), std::vector<uint16_t>(list.begin(), list.begin() + 6));
    // Consistent winding: no directed edge is used by two triangles.
    std::set<std::pair<int, int>> edges;
    int degenerate = 0;
    for (int t = 0; t < BENCH_TRIANGLES; ++t) {
        const uint16_t* v = &list[3 * t];
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) {
            ++degenerate;
            continue;
        }
        for (int e = 0; e < 3; ++e)
            EXPECT_TRUE(edges.insert({v[e], v[(e + 1) % 3]}).second) << "triangle " << t;
    }
    EXPECT_EQ(0, degenerate);
}

TEST(BenchmarkScene, FillSizeCountsTwoOrFourBytesAPixel)
{
    EXPECT_DOUBLE_EQ(1.5, BenchmarkFillMegabytes(1024, 768, 16));
    EXPECT_DOUBLE_EQ(3.0, BenchmarkFillMegabytes(1024, 768, 32));
    EXPECT_DOUBLE_EQ(1.5, BenchmarkFillMegabytes(1024, 768, 0));
}

TEST_F(ModelTest, BenchmarkPrintsTwelveFiguresAndRestoresTheDevice)
{
    FrameTimer fast(FastClock);
    VertexBufferHandle quads = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&quads, VF_XYZ_DIFFUSE_TEX1, 3000, VB_DYNAMIC));
    Matrix4 view = MatrixTranslation(5, 6, 7), projection = MatrixTranslation(1, 2, 3);
    device->LoadMatrix(&view);
    device->LoadProjection(&projection);
    device->SetBlendMode(2);
    device->SetDepthMode(0);
    ASSERT_TRUE(device->BeginScene());
    std::vector<std::string> lines;
    RunBenchmark(device, &fast, &quads, Collect, &lines);

    EXPECT_TRUE(device->IsInScene());
    EXPECT_EQ(2, device->GetBlendMode());
    EXPECT_EQ(0, device->GetDepthMode());
    EXPECT_EQ(5.0f, device->GetMatrix()->m[3][0]);
    EXPECT_EQ(3.0f, device->GetProjection()->m[3][2]);
    device->EndScene();

    ASSERT_EQ(14u, lines.size());
    EXPECT_EQ("\n---------------------------------------------------------\nFillrate (640x480)\n"
              "---------------------------------------------------------",
              lines[0]);
    EXPECT_EQ("\n---------------------------------------------------------\nTnL (scene has 7206 vertices and "
              "13199 triangles), vertex size 32\n---------------------------------------------------------",
              lines[9]);
    const char* labels[12] = {"No texture, no zbuffer, no blend: ",
                              "Single texture, no zbuffer, no blend: ",
                              "Single texture, zbuffer accepts 100%, no blend: ",
                              "Single texture, zbuffer denies 100%, no blend: ",
                              "Single texture, zbuffer accepts 100%, alpha blend: ",
                              "Single texture, zbuffer accepts 100%, color blend: ",
                              "Two textures, zbuffer accepts 100%, no blend: ",
                              "Two textures, zbuffer accepts 100%, color blend: ",
                              "Non optimized vb (managed), lighting on, no tex ",
                              "Optimized vb (managed), lighting on, no tex ",
                              "Optimized vb (default), lighting on, tex on (explicit uv) ",
                              "Optimized vb (default), lighting on, tex on (texgen) "};
    for (int i = 0; i < 12; ++i) {
        const std::string& line = lines[i < 8 ? 1 + i : 2 + i];
        std::string label = labels[i];
        ASSERT_EQ(label, line.substr(0, label.size())) << i;
        EXPECT_GT(atof(line.c_str() + label.size()), 0.0) << line;
        EXPECT_NE(std::string::npos, line.find(i < 8 ? " MB/sec" : " MTris/sec")) << line;
    }
    // 8 frames of 20 calls in 2000 ms: 80 draws a second, each a fill of
    // 640 x 480 at 4 bytes (1.171875 MB).
    EXPECT_EQ("No texture, no zbuffer, no blend: 93.750 MB/sec", lines[1]);
    EXPECT_EQ(fake->Count("DrawIndexedPrimitive"), 4 * 8 * 20);
    device->ReleaseVertexBuffer(&quads);
}

namespace {

struct StateValue
{
    const char* name;
    int stage;  // -1: a render state
    int type;
    DWORD value;
};

// The states of a 2-D picture's draw set up below, as Direct3D must hold
// them when the frame after the benchmark draws.
const StateValue PICTURE_STATES[] = {
    {"lighting", -1, D3DRS_LIGHTING, FALSE},
    {"depth test", -1, D3DRS_ZENABLE, FALSE},
    {"depth write", -1, D3DRS_ZWRITEENABLE, TRUE},
    {"depth function", -1, D3DRS_ZFUNC, D3DCMP_ALWAYS},
    {"blending", -1, D3DRS_ALPHABLENDENABLE, TRUE},
    {"source blend", -1, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {"destination blend", -1, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {"stage 0 colour op", 0, D3DTSS_COLOROP, D3DTOP_MODULATE2X},
    {"stage 0 colour arg 1", 0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {"stage 0 colour arg 2", 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {"stage 0 alpha op", 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
    {"stage 0 alpha arg 1", 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {"stage 0 coordinate index", 0, D3DTSS_TEXCOORDINDEX, 0},
    {"stage 0 transform flags", 0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
    {"stage 1 colour op", 1, D3DTSS_COLOROP, D3DTOP_ADD},
    {"stage 1 colour arg 1", 1, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {"stage 1 colour arg 2", 1, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {"stage 1 alpha op", 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    {"stage 1 coordinate index", 1, D3DTSS_TEXCOORDINDEX, 1},
};

DWORD Held(const FakeDevice* fake, const StateValue& s)
{
    return s.stage < 0 ? fake->current.renderStates[s.type] : fake->current.stageStates[s.stage][s.type];
}

}  // namespace

// The frames around the benchmark draw 2-D pictures: two textures, their
// stage operations, lighting off, a material, a vertex buffer of screen
// vertices with an index buffer, a texture transform left on stage 0. One
// draw before and one after the run must find Direct3D in the same state.
TEST_F(ModelTest, BenchmarkGivesBackEveryStateItChanges)
{
    FrameTimer fast(FastClock);
    VertexBufferHandle quads = -1, pictures = -1;
    IndexBufferHandle indices = -1;
    TextureHandle picture = -1, overlay = -1;
    ASSERT_TRUE(device->CreateVertexBuffer(&quads, VF_XYZ_DIFFUSE_TEX1, 3000, VB_DYNAMIC));
    ASSERT_TRUE(device->CreateVertexBuffer(&pictures, VF_XYZRHW_DIFFUSE_TEX1, 64, VB_DYNAMIC));
    ASSERT_TRUE(device->CreateIndexBuffer(&indices, 96, true));
    ASSERT_TRUE(device->CreateTexture(&picture, 16, 16, 0));
    ASSERT_TRUE(device->CreateTexture(&overlay, 8, 8, 0));
    device->SetTexture(0, &picture, 0.0f);
    device->SetTexture(1, &overlay, 0.0f);
    // Stage, colour (1) or alpha (0), preset: modulate 2x, texture alone,
    // add, disabled.
    const int stageOps[4][3] = {{0, 1, 4}, {0, 0, 1}, {1, 1, 8}, {1, 0, 0}};
    for (const int* op : stageOps)
        device->SetTextureStageOp(op[0], op[1], op[2]);
    Matrix4 texgen = MatrixTranslation(0.25f, 0.5f, 0);
    device->SetTexGenProjection(0, &texgen, true);
    device->ResetTexCoords(0);
    MaterialRecord material = {{0.25f, 0.5f, 0.75f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 0}, {0.125f, 0, 0, 1}, 2};
    device->SetMaterial(&material);
    device->SetLighting(false);
    device->SetDepthFunc(7);
    device->SetBlendMode(2);
    device->SetDepthMode(0);
    Matrix4 view = MatrixTranslation(5, 6, 7), projection = MatrixTranslation(1, 2, 3);
    device->LoadMatrix(&view);
    device->LoadProjection(&projection);
    device->SetVertexBuffer(&pictures);
    device->SetIndices(&indices, 4);
    ASSERT_TRUE(device->BeginScene());
    ASSERT_TRUE(device->DrawPrimitive(PRIM_TRIANGLESTRIP, 0, 2));
    IDirect3DBaseTexture8* textures[2] = {fake->current.textures[0], fake->current.textures[1]};
    IDirect3DVertexBuffer8* stream = fake->Stream0();
    IDirect3DIndexBuffer8* indexBuffer = fake->current.indices;
    ASSERT_TRUE(textures[0] && textures[1] && textures[0] != textures[1]);
    ASSERT_TRUE(stream && indexBuffer);
    for (const StateValue& s : PICTURE_STATES)
        ASSERT_EQ(s.value, Held(fake, s)) << s.name << " before the run";

    std::vector<std::string> lines;
    RunBenchmark(device, &fast, &quads, Collect, &lines);
    ASSERT_EQ(14u, lines.size());
    ASSERT_TRUE(device->DrawPrimitive(PRIM_TRIANGLESTRIP, 0, 2));
    device->EndScene();

    for (const StateValue& s : PICTURE_STATES)
        EXPECT_EQ(s.value, Held(fake, s)) << s.name;
    EXPECT_EQ(textures[0], fake->current.textures[0]);
    EXPECT_EQ(textures[1], fake->current.textures[1]);
    EXPECT_EQ(stream, fake->Stream0());
    EXPECT_EQ(28u, fake->current.stride0);
    EXPECT_EQ(DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), fake->current.fvf);
    EXPECT_EQ(indexBuffer, fake->current.indices);
    EXPECT_EQ(4u, fake->BaseVertex());
    const D3DMATERIAL8& held = fake->current.material;
    EXPECT_EQ(0.75f, held.Diffuse.b);
    EXPECT_EQ(0.5f, held.Ambient.r);
    EXPECT_EQ(0.125f, held.Emissive.r);
    EXPECT_EQ(2.0f, held.Power);
    const D3DMATRIX& textureTransform = fake->transforms[D3DTS_TEXTURE0];
    EXPECT_EQ(0.25f, textureTransform._41);
    EXPECT_EQ(0.5f, textureTransform._42);
    EXPECT_EQ(1.0f, textureTransform._11);
    EXPECT_EQ(5.0f, fake->transforms[D3DTS_VIEW]._41);
    EXPECT_EQ(3.0f, fake->transforms[D3DTS_PROJECTION]._43);
    // The device's own view of the states agrees with Direct3D's.
    EXPECT_FALSE(device->GetLighting());
    EXPECT_EQ(7, device->GetDepthFunc());
    EXPECT_EQ(2, device->GetBlendMode());
    EXPECT_EQ(0, device->GetDepthMode());

    device->ReleaseTexture(&picture);
    device->ReleaseTexture(&overlay);
    device->ReleaseIndexBuffer(&indices);
    device->ReleaseVertexBuffer(&pictures);
    device->ReleaseVertexBuffer(&quads);
}
