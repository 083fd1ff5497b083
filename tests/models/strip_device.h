// A render device whose strip builder needs no mesh library, for the model
// tests on the fake and on the real Direct3D 8.
#pragma once

#include "d3d8device.h"

// Builds strips without D3DX: strip vertex i is file vertex n - 1 - i (so
// the remap is not the identity), triangles joined by degenerate pairs.
class TestStripDevice : public D3D8Device
{
public:
    bool BuildStripMesh(int format, const void* vertices, int vertexCount, const uint16_t* indices, int triangleCount,
                        int unused, void** outVertices, int* outVertexCount, uint32_t** outRemap, uint16_t** outStrip,
                        int* outStripCount) override;

    bool failStrips = false;
    bool realStrips = false;  // the device's own builder
    int stripCalls = 0;
};
