// Texture, render-to-texture and mesh operations that are not built yet:
// each fails visibly (false, 0, "not found") and logs one line per device.
#include "d3d8device.h"

#include "stringkvx.h"

// Gives callers defined results while these operations fail. Where a call hands something back,
// its out values are first set to empty ones (handle -1, size 0, null buffers), and null out
// pointers are skipped. Failures that are reported go through NotAvailable with a LOG_NA_ code,
// and the fill, read and copy calls share one code. Only SetTexture reaches the state cache, to
// defer an unbind.
bool D3D8Device::RenderToTexStart(TextureHandle* texture, bool useDepth)
{
    NotAvailable(LOG_NA_RENDER_TO_TEXTURE, "RenderToTexStart");
    return false;
}

// Has nothing to undo, because RenderToTexStart never redirects the output.
void D3D8Device::RenderToTexEnd()
{
}

bool D3D8Device::LoadTexture(TextureHandle* out, const String& name, int flags)
{
    // -1 counts as "no texture" in SetTexture, so a caller that binds this handle after the
    // failure unbinds the stage and gets true.
    if (out)
        *out = -1;
    NotAvailable(LOG_NA_LOAD_TEXTURE, "LoadTexture");
    return false;
}

bool D3D8Device::CreateTexture(TextureHandle* out, int width, int height, int kind)
{
    if (out)
        *out = -1;
    NotAvailable(LOG_NA_CREATE_TEXTURE, "CreateTexture");
    return false;
}

// A handle below 0 unbinds the stage; no texture handle is valid yet.
bool D3D8Device::SetTexture(int stage, TextureHandle* texture, float t)
{
    if (stage < 0 || stage >= STAGE_COUNT)
        return false;
    // A null pointer is treated like a negative handle. A handle of 0 or more gives false and
    // leaves the stage as it was.
    if (!texture || *texture < 0)
    {
        m_cache.DeferTexture(stage, nullptr);
        return true;
    }
    return false;
}

int D3D8Device::AddRefTexture(TextureHandle* texture)
{
    return 0;
}

int D3D8Device::ReleaseTexture(TextureHandle* texture)
{
    return 0;
}

void D3D8Device::SetTextureParam(TextureHandle* texture, int code, int value)
{
}

void D3D8Device::GetTextureName(TextureHandle* texture, String& out)
{
    out = "not found";
}

bool D3D8Device::FillTexture(TextureHandle* texture, int width, int height, const void* pixels, int kind, int level)
{
    NotAvailable(LOG_NA_TEXTURE_OPS, "FillTexture");
    return false;
}

bool D3D8Device::ReadTexture(void* buffer, TextureHandle* texture)
{
    NotAvailable(LOG_NA_TEXTURE_OPS, "ReadTexture");
    return false;
}

bool D3D8Device::ReadTexturePixels(void* buffer, TextureHandle* texture, int width, int height)
{
    NotAvailable(LOG_NA_TEXTURE_OPS, "ReadTexturePixels");
    return false;
}

void D3D8Device::GetTextureSize(TextureHandle* texture, int* width, int* height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
}

bool D3D8Device::CopyTexture(TextureHandle* destination, TextureHandle* source)
{
    NotAvailable(LOG_NA_TEXTURE_OPS, "CopyTexture");
    return false;
}

bool D3D8Device::BuildStripMesh(int format, const void* vertices, int vertexCount, const uint16_t* indices,
                                int triangleCount, int unused, void** outVertices, int* outVertexCount,
                                uint32_t** outRemap, uint16_t** outStrip, int* outStripCount)
{
    // Each out pointer is optional. Clearing all of them before failing means a caller that loops
    // over or frees the results finds zero counts and null pointers.
    if (outVertices)
        *outVertices = nullptr;
    if (outVertexCount)
        *outVertexCount = 0;
    if (outRemap)
        *outRemap = nullptr;
    if (outStrip)
        *outStrip = nullptr;
    if (outStripCount)
        *outStripCount = 0;
    NotAvailable(LOG_NA_BUILD_STRIP_MESH, "BuildStripMesh");
    return false;
}
