#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>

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

namespace {

// The values an enumerated Direct3D 8 state takes (d3d8types.h); a state
// may have several rows.
struct ValueRange
{
    int state;
    DWORD low, high;
};

// The D3DRENDERSTATETYPE numbers a device may be sent. D3DRS_ZVISIBLE (30)
// is in the enumeration but documented as not supported (Wine logs a fixme
// for it), and the engine never sets it: it is left out.
const int DIRECT3D8_RENDER_STATES[] = {
    7,   8,   9,   10,  14,  15,  16,  19,  20,  22,  23,  24,  25,  26,  27,  28,  29,  34,  35,
    36,  37,  38,  40,  47,  48,  52,  53,  54,  55,  56,  57,  58,  59,  60,  128, 129, 130, 131,
    132, 133, 134, 135, 136, 137, 139, 140, 141, 142, 143, 145, 146, 147, 148, 151, 152, 153, 154,
    155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 170, 171, 172, 173,
};

const ValueRange RENDER_STATE_VALUES[] = {
    {7, 0, 2},        // ZENABLE: D3DZB_FALSE .. D3DZB_USEW
    {8, 1, 3},        // FILLMODE: point, wireframe, solid
    {9, 1, 3},        // SHADEMODE: flat, Gouraud, Phong
    {14, 0, 1},       // ZWRITEENABLE
    {15, 0, 1},       // ALPHATESTENABLE
    {16, 0, 1},       // LASTPIXEL
    {19, 1, 13},      // SRCBLEND: D3DBLEND_ZERO .. D3DBLEND_BOTHINVSRCALPHA
    {20, 1, 13},      // DESTBLEND
    {22, 1, 3},       // CULLMODE: none, clockwise, counter-clockwise
    {23, 1, 8},       // ZFUNC: D3DCMP_NEVER .. D3DCMP_ALWAYS
    {24, 0, 255},     // ALPHAREF
    {25, 1, 8},       // ALPHAFUNC
    {26, 0, 1},       // DITHERENABLE
    {27, 0, 1},       // ALPHABLENDENABLE
    {28, 0, 1},       // FOGENABLE
    {29, 0, 1},       // SPECULARENABLE
    {35, 0, 3},       // FOGTABLEMODE: D3DFOG_NONE .. D3DFOG_LINEAR
    {40, 0, 1},       // EDGEANTIALIAS
    {47, 0, 16},      // ZBIAS
    {48, 0, 1},       // RANGEFOGENABLE
    {52, 0, 1},       // STENCILENABLE
    {53, 1, 8},       // STENCILFAIL: D3DSTENCILOP_KEEP .. D3DSTENCILOP_DECR
    {54, 1, 8},       // STENCILZFAIL
    {55, 1, 8},       // STENCILPASS
    {56, 1, 8},       // STENCILFUNC
    {128, 0, 15},     // WRAP0: the four coordinate bits
    {129, 0, 15},     // WRAP1
    {130, 0, 15},     // WRAP2
    {131, 0, 15},     // WRAP3
    {132, 0, 15},     // WRAP4
    {133, 0, 15},     // WRAP5
    {134, 0, 15},     // WRAP6
    {135, 0, 15},     // WRAP7
    {136, 0, 1},      // CLIPPING
    {137, 0, 1},      // LIGHTING
    {140, 0, 3},      // FOGVERTEXMODE
    {141, 0, 1},      // COLORVERTEX
    {142, 0, 1},      // LOCALVIEWER
    {143, 0, 1},      // NORMALIZENORMALS
    {145, 0, 2},      // DIFFUSEMATERIALSOURCE: material, colour 1, colour 2
    {146, 0, 2},      // SPECULARMATERIALSOURCE
    {147, 0, 2},      // AMBIENTMATERIALSOURCE
    {148, 0, 2},      // EMISSIVEMATERIALSOURCE
    {151, 0, 3},      // VERTEXBLEND: D3DVBF_DISABLE .. D3DVBF_3WEIGHTS,
    {151, 255, 256},  // D3DVBF_TWEENING, D3DVBF_0WEIGHTS
    {153, 0, 1},      // SOFTWAREVERTEXPROCESSING
    {156, 0, 1},      // POINTSPRITEENABLE
    {157, 0, 1},      // POINTSCALEENABLE
    {161, 0, 1},      // MULTISAMPLEANTIALIAS
    {163, 0, 1},      // PATCHEDGESTYLE: discrete, continuous
    {167, 0, 1},      // INDEXEDVERTEXBLENDENABLE
    {168, 0, 15},     // COLORWRITEENABLE: the four channel bits
    {171, 1, 5},      // BLENDOP: D3DBLENDOP_ADD .. D3DBLENDOP_MAX
    {172, 1, 3},      // POSITIONORDER: D3DORDER_LINEAR, QUADRATIC, CUBIC,
    {172, 5, 5},      // D3DORDER_QUINTIC
    {173, 1, 3},      // NORMALORDER
    {173, 5, 5},      // D3DORDER_QUINTIC
};

// D3DTEXTURESTAGESTATETYPE: 1 .. 28 without 12.
const int DIRECT3D8_STAGE_STATES[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 14, 15,
                                      16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};

// Stage states with few values. The arguments (colour and alpha 0, 1, 2
// and the result) and the coordinate index are checked field by field in
// StageValueTaken.
const ValueRange STAGE_STATE_VALUES[] = {
    {1, 1, 26},      // COLOROP: D3DTOP_DISABLE .. D3DTOP_LERP
    {4, 1, 26},      // ALPHAOP
    {13, 1, 5},      // ADDRESSU: D3DTADDRESS_WRAP .. D3DTADDRESS_MIRRORONCE
    {14, 1, 5},      // ADDRESSV
    {25, 1, 5},      // ADDRESSW
    {16, 1, 5},      // MAGFILTER: D3DTEXF_POINT .. D3DTEXF_GAUSSIANCUBIC
    {17, 1, 5},      // MINFILTER
    {18, 0, 2},      // MIPFILTER: none, point, linear
    {21, 1, 16},     // MAXANISOTROPY
    {24, 0, 4},      // TEXTURETRANSFORMFLAGS: D3DTTFF_DISABLE .. D3DTTFF_COUNT4,
    {24, 257, 260},  // projected
};

bool Listed(const int* list, size_t count, int value) { return std::find(list, list + count, value) != list + count; }

// Whether the value fits one of the state's rows (any value when it has none).
bool InRanges(const ValueRange* rows, size_t count, int state, DWORD value)
{
    bool ranged = false;
    for (size_t i = 0; i < count; ++i) {
        if (rows[i].state != state)
            continue;
        ranged = true;
        if (value >= rows[i].low && value <= rows[i].high)
            return true;
    }
    return !ranged;
}

bool StageValueTaken(int type, DWORD value)
{
    switch (type) {
    case D3DTSS_COLORARG0:
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_RESULTARG:
        // D3DTA_DIFFUSE .. D3DTA_TEMP with the complement and alpha
        // replicate modifiers.
        return (value & D3DTA_SELECTMASK) <= D3DTA_TEMP && (value & ~0x3Fu) == 0;
    case D3DTSS_TEXCOORDINDEX:
        // Coordinate set 0..7 and a generation mode up to the reflection
        // vector.
        return (value & 0xFFFFu) <= 7 && (value >> 16) <= 3;
    default:
        return InRanges(STAGE_STATE_VALUES, sizeof(STAGE_STATE_VALUES) / sizeof(STAGE_STATE_VALUES[0]), type, value);
    }
}

// Every call since the last ClearCalls that Direct3D 8 does not define or
// that gives a state a value it does not take, one line each.
std::vector<std::string> UndefinedCalls(const FakeDevice* fake)
{
    std::vector<std::string> bad;
    for (const FakeCall& call : fake->calls) {
        std::string what = call.name + "(" + std::to_string(call.a) + ", " + std::to_string(call.b) + ", " +
                           std::to_string(call.c) + ")";
        if (call.name == "SetRenderState") {
            int state = int(call.a);
            DWORD value = DWORD(call.b);
            if (!Listed(DIRECT3D8_RENDER_STATES, sizeof(DIRECT3D8_RENDER_STATES) / sizeof(int), state))
                bad.push_back(what + ": no such render state");
            else if (!InRanges(RENDER_STATE_VALUES, sizeof(RENDER_STATE_VALUES) / sizeof(RENDER_STATE_VALUES[0]), state,
                               value))
                bad.push_back(what + ": a value the state does not take");
        } else if (call.name == "SetTextureStageState") {
            int type = int(call.b);
            DWORD value = DWORD(call.c);
            if (call.a > 1 || !Listed(DIRECT3D8_STAGE_STATES, sizeof(DIRECT3D8_STAGE_STATES) / sizeof(int), type))
                bad.push_back(what + ": no such stage state");
            else if (!StageValueTaken(type, value))
                bad.push_back(what + ": a value the state does not take");
        } else if (call.name == "SetVertexShader" && call.a == 0xFFFFFFFFu) {
            bad.push_back(what + ": no vertex format");
        }
    }
    return bad;
}

struct HeldStates
{
    DWORD renderStates[256];
    DWORD stageStates[2][32];
};

HeldStates Holding(const FakeDevice* fake)
{
    HeldStates held;
    memcpy(held.renderStates, fake->current.renderStates, sizeof(held.renderStates));
    memcpy(held.stageStates, fake->current.stageStates, sizeof(held.stageStates));
    return held;
}

bool IsIdentity(const D3DMATRIX& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f))
                return false;
    return true;
}

}  // namespace

// What the restore at the end of the benchmark makes the next flush send:
// only states Direct3D 8 defines, with values they take, and the device
// ends up holding what it held before the run. Once after a first frame
// has drawn with states of its own, once on a device that has drawn
// nothing yet (every default still pending, no vertex format, no matrix).
TEST_F(ModelTest, BenchmarkRestoreSendsOnlyDefinedStatesAndValues)
{
    for (bool drawnBefore : {true, false}) {
        SCOPED_TRACE(drawnBefore ? "after a frame" : "before any draw");
        if (!drawnBefore) {
            TearDown();
            SetUp();
        }
        FrameTimer fast(FastClock);
        VertexBufferHandle quads = -1, pictures = -1;
        ASSERT_TRUE(device->CreateVertexBuffer(&quads, VF_XYZ_DIFFUSE_TEX1, 3000, VB_DYNAMIC));
        ASSERT_TRUE(device->CreateVertexBuffer(&pictures, VF_XYZRHW_DIFFUSE_TEX1, 64, VB_DYNAMIC));
        if (drawnBefore) {
            device->SetTextureStageOp(0, 1, 4);
            device->SetTextureStageOp(1, 1, 8);
            device->SetBlendMode(2);
            device->SetDepthMode(0);
            device->SetCullMode(2);
            device->SetVertexBuffer(&pictures);
            ASSERT_TRUE(device->BeginScene());
            ASSERT_TRUE(device->DrawPrimitive(PRIM_TRIANGLESTRIP, 0, 2));
            device->EndScene();
        }
        HeldStates before = Holding(fake);
        std::vector<std::string> lines;
        RunBenchmark(device, &fast, &quads, Collect, &lines);
        ASSERT_EQ(14u, lines.size());
        fake->ClearCalls();
        device->FlushStates();

        std::vector<std::string> bad = UndefinedCalls(fake);
        EXPECT_TRUE(bad.empty()) << bad.size() << " calls, the first: " << (bad.empty() ? "" : bad[0])
                                 << (bad.size() > 1 ? "; the last: " + bad.back() : "");
        // The run changes the depth test (3 states), blending (3) and
        // lighting; both stages' operations (up to 6 states each) and stage
        // 0's coordinates (2).
        EXPECT_LE(fake->Count("SetRenderState"), 7);
        EXPECT_LE(fake->Count("SetTextureStageState"), 14);
        if (drawnBefore) {
            HeldStates after = Holding(fake);
            for (int state : DIRECT3D8_RENDER_STATES)
                EXPECT_EQ(before.renderStates[state], after.renderStates[state]) << "render state " << state;
            for (int stage = 0; stage < 2; ++stage)
                for (int type : DIRECT3D8_STAGE_STATES)
                    EXPECT_EQ(before.stageStates[stage][type], after.stageStates[stage][type])
                        << "stage " << stage << " state " << type;
        } else {
            // The engine's defaults, as the device's first frame would have
            // sent them, and Direct3D's identity for the matrices nothing
            // had set.
            const StateValue defaults[] = {
                {"lighting", -1, D3DRS_LIGHTING, FALSE},
                {"depth test", -1, D3DRS_ZENABLE, TRUE},
                {"depth write", -1, D3DRS_ZWRITEENABLE, TRUE},
                {"depth function", -1, D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
                {"blending", -1, D3DRS_ALPHABLENDENABLE, FALSE},
                {"culling", -1, D3DRS_CULLMODE, D3DCULL_NONE},
                {"stage 0 colour op", 0, D3DTSS_COLOROP, D3DTOP_MODULATE},
                {"stage 0 alpha op", 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                {"stage 0 coordinate index", 0, D3DTSS_TEXCOORDINDEX, 0},
                {"stage 0 transform flags", 0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
                {"stage 1 colour op", 1, D3DTSS_COLOROP, D3DTOP_DISABLE},
                {"stage 1 alpha op", 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
            };
            for (const StateValue& s : defaults)
                EXPECT_EQ(s.value, Held(fake, s)) << s.name;
            EXPECT_TRUE(IsIdentity(fake->transforms[D3DTS_VIEW]));
            EXPECT_TRUE(IsIdentity(fake->transforms[D3DTS_PROJECTION]));
            EXPECT_TRUE(IsIdentity(fake->transforms[D3DTS_TEXTURE0]));
        }
        device->ReleaseVertexBuffer(&pictures);
        device->ReleaseVertexBuffer(&quads);
    }
}
