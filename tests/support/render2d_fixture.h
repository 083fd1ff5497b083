// Shared set-up of the headless 2-D tests: a render device on the recording
// fake Direct3D 8, the six quad buffers, a quad batch bound to both, a frame
// timer the tests step by hand, and a log that records lines.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_d3d8.h"
#include "frametimer.h"
#include "quadbatch.h"
#include "renderdevice.h"

extern std::vector<std::string> render2dLog;
void RecordRender2dLog(const String& line);

class Fake2dTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    struct Lock
    {
        uint64_t first, count, flags;
    };
    // Since the last ClearCalls: the primitive count of every indexed draw,
    // and every vertex-buffer lock in vertices of stride bytes.
    std::vector<uint64_t> DrawnPrimitives() const;
    std::vector<Lock> VertexLocks(int stride) const;
    // Copies count vertices from first out of a buffer through the device.
    std::vector<ScreenVertex> ReadScreenVertices(VertexBufferHandle* vb, int first, int count);
    // The vertices of every lock of this frame's screen buffer since the
    // last ClearCalls, in order (valid while the buffer has not wrapped).
    std::vector<ScreenVertex> AllLockedVertices();
    // This frame's buffers (the handle in a member, for the device calls).
    VertexBufferHandle* ScreenVB() { return buffers.GetScreenQuadVB(&current); }
    VertexBufferHandle* WorldVB() { return buffers.GetWorldQuadVB(&current); }
    void SetFrame(uint32_t frame) { timer.m_frameCount = frame; }

    FakeSetup setup;
    RenderDevice* device = nullptr;
    FakeDevice* fake = nullptr;
    FrameTimer timer;
    FrameTimer* previousTimer = nullptr;
    QuadVertexBuffers buffers;
    VertexBufferHandle current = -1;
    std::unique_ptr<QuadBatch> batch;
};
