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
