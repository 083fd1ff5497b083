// The renderer benchmark: fill rate in megabytes per second for eight
// combinations of texturing, depth test and blending, and transform-and-
// lighting throughput in millions of triangles per second for four vertex-
// buffer set-ups, measured on the running device.
//
// RunBenchmark takes over the device for about 24 seconds (twelve tests of
// at least 2 seconds each), presenting frames of its own. Afterwards the
// device is as before: matrix stacks, render states, both texture stages'
// operations, textures and coordinate generation, the texture transforms,
// the material and the bound buffers and vertex format; the frames after
// it draw as the frames before it. A scene open on entry is ended and
// opened again at the end.
#pragma once

#include <stdint.h>

#include "animatedmodel.h"
#include "particles.h"
#include "renderdevice.h"

class FrameTimer;

const int BENCH_ROWS = 1201;
const int BENCH_COLUMNS = 6;
const int BENCH_VERTICES = BENCH_ROWS * BENCH_COLUMNS;  // 7206
const int BENCH_STRIP_INDICES = 13201;
const int BENCH_TRIANGLES = BENCH_STRIP_INDICES - 2;  // 13199
const int BENCH_LIST_INDICES = BENCH_TRIANGLES * 3;   // 39597

// One output line (it may hold line feeds); the caller adds the line end.
typedef void (*BenchmarkPrint)(const char* text, void* context);

// worldQuadVB: this frame's world-space dynamic vertex buffer (format 0).
void RunBenchmark(RenderDevice* device, FrameTimer* timer, VertexBufferHandle* worldQuadVB, BenchmarkPrint print,
                  void* context);
// Draw calls per second of 2-triangle strips from firstVertex over at
// least 2000 ms (20 calls a frame); 0 without a timer.
double MeasureQuadRate(RenderDevice* device, int firstVertex, FrameTimer* timer);
// Draw calls per second of the bound scene as an indexed triangle list.
double MeasureStripRate(RenderDevice* device, FrameTimer* timer, int triangles);

// The pieces, for tests and for comparisons against raw calls.
void BenchmarkQuad(WorldQuadVertex out[4]);
void BenchmarkCamera(Matrix4* view, Matrix4* projection);
void BuildBenchmarkVertices(ModelVertex* out);  // BENCH_VERTICES
void BuildBenchmarkStrip(uint16_t* out);        // BENCH_STRIP_INDICES
// Triangle i is strip entries i, i + 1, i + 2, the first two swapped for odd i.
void StripToTriangleList(const uint16_t* strip, int stripCount, uint16_t* out);
// One full-screen fill in megabytes: 4 bytes a pixel for 32 bits, else 2.
double BenchmarkFillMegabytes(int width, int height, int bits);
