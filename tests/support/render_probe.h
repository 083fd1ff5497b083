// What the benchmarks and the display tests read of the Direct3D 8 render
// device beyond its interface: the Direct3D device under it (for raw calls
// side by side with the engine's), the state resend after such calls, and
// the resources it holds. Only the probe's own file sees the render
// folder's private headers; device must come from CreateRenderDevice.
#pragma once

#include <d3d8.h>

#include <set>
#include <string>

#include "renderdevice.h"

// The Direct3D device; null before CreateDevice.
IDirect3DDevice8* RawDirect3DDevice(RenderDevice* device);
// After raw calls on the Direct3D device: the next flush sends every state
// again.
void ResendRenderStates(RenderDevice* device);

// What is held on the device: the Direct3D device's reference count (each
// of Wine's textures and buffers holds one on it; 0 without a device), the
// texture objects, the names of the textures in use and the buffer records
// in use.
struct RenderResources
{
    unsigned references = 0;
    int textureObjects = 0;
    std::multiset<std::string> names;
    std::set<int> vertexBuffers, indexBuffers;
};

RenderResources TakeRenderResources(RenderDevice* device);
