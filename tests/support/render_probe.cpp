/*
 * Reaches behind the RenderDevice interface by casting to the Direct3D 8 class, to hand out the
 * raw device, force a state resend and take a snapshot of held resources that tests can compare.
 */
#include "render_probe.h"

#include "d3d8device.h"

namespace {

D3D8Device* Direct3D8(RenderDevice* device) { return static_cast<D3D8Device*>(device); }

std::set<int> BuffersInUse(const BufferManager& buffers)
{
    std::set<int> used;
    for (int i = 0; i < buffers.RecordCount(); ++i)
        if (buffers.Record(i).state == BUFFER_IN_USE)
            used.insert(i);
    return used;
}

}  // namespace

IDirect3DDevice8* RawDirect3DDevice(RenderDevice* device) { return Direct3D8(device)->Direct3DDevice(); }

void ResendRenderStates(RenderDevice* device) { Direct3D8(device)->ApplyStateCache(); }

RenderResources TakeRenderResources(RenderDevice* device)
{
    RenderResources r;
    D3D8Device* d3d = Direct3D8(device);
    IDirect3DDevice8* raw = d3d->Direct3DDevice();
    if (raw) {
        // Release returns the remaining count, so this pair reads the count and leaves it
        // unchanged.
        raw->AddRef();
        r.references = raw->Release();
    }
    // The table reads At, which is not const; nothing is changed.
    TexMan& textures = const_cast<TexMan&>(d3d->Textures());
    r.textureObjects = textures.ObjectCount();
    // Entries without frames are skipped; a name held by two entries is counted twice.
    for (int i = 0; i < textures.EntryCount(); ++i)
        if (!textures.At(i).frames.empty())
            r.names.insert(textures.At(i).name.text());
    r.vertexBuffers = BuffersInUse(d3d->VertexBuffers());
    r.indexBuffers = BuffersInUse(d3d->IndexBuffers());
    return r;
}
