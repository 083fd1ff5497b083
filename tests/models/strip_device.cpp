/*
 * Replaces the device's strip builder with a predictable one that reverses the vertices and chains
 * the triangles into a single strip. Flags select the inherited builder or a forced failure, and
 * the results go out in buffers from coreServices that this class does not keep.
 */
#include "strip_device.h"

#include <string.h>

#include <vector>

#include "coreservices.h"

bool TestStripDevice::BuildStripMesh(int format, const void* vertices, int vertexCount, const uint16_t* indices,
                                     int triangleCount, int unused, void** outVertices, int* outVertexCount,
                                     uint32_t** outRemap, uint16_t** outStrip, int* outStripCount)
{
    // Counted before the flags are looked at, so failed and forwarded calls count too.
    ++stripCalls;
    if (realStrips)
        return D3D8Device::BuildStripMesh(format, vertices, vertexCount, indices, triangleCount, unused, outVertices,
                                          outVertexCount, outRemap, outStrip, outStripCount);
    // Fails before allocating, leaving the outputs untouched.
    if (failStrips || format != VF_XYZ_NORMAL_TEX1)
        return false;
    const uint8_t* in = static_cast<const uint8_t*>(vertices);
    uint8_t* out = static_cast<uint8_t*>(coreServices->Alloc(unsigned(vertexCount) * 32));
    uint32_t* remap = static_cast<uint32_t*>(coreServices->Alloc(unsigned(vertexCount) * 4));
    for (int i = 0; i < vertexCount; ++i) {
        remap[i] = uint32_t(vertexCount - 1 - i);
        memcpy(out + 32 * i, in + 32 * remap[i], 32);
    }
    std::vector<uint16_t> strip;
    for (int t = 0; t < triangleCount; ++t) {
        // Reversal is its own inverse, so the remap formula also turns file indices into strip
        // indices: with 4 vertices, 0 becomes 3.
        uint16_t a = uint16_t(vertexCount - 1 - indices[3 * t]);
        if (t > 0) {
            // Repeating the last and the next index makes zero-area triangles: abc and def become
            // a b c c d d e f.
            strip.push_back(strip.back());
            strip.push_back(a);
        }
        strip.push_back(a);
        strip.push_back(uint16_t(vertexCount - 1 - indices[3 * t + 1]));
        strip.push_back(uint16_t(vertexCount - 1 - indices[3 * t + 2]));
    }
    uint16_t* indicesOut = static_cast<uint16_t*>(coreServices->Alloc(unsigned(strip.size()) * 2));
    memcpy(indicesOut, strip.data(), strip.size() * 2);
    *outVertices = out;
    *outVertexCount = vertexCount;
    *outRemap = remap;
    *outStrip = indicesOut;
    *outStripCount = int(strip.size());
    return true;
}
