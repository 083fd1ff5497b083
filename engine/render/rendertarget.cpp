// Render to texture: the texture's level 0 becomes the render target, with
// a cached depth-stencil surface per class of texture width.
#include "d3d8device.h"

// The depth class of a render-target width: 16-31 is 0, ..., 512-1023 is
// 5; -1 outside 16..1023.
static int DepthClass(UINT width)
{
    if (width < 16 || width > 1023)
        return -1;
    // Counts the shifts until nothing is left: 256 >> 8 is still 1 and 256 >> 9 is 0, so width 256
    // is class 4.
    int c = 0;
    while ((width >> (c + 5)) != 0)
        ++c;
    return c;
}

// Returns a surface carrying a reference that the caller must release, or null for an unsupported
// width or a failed creation. RenderToTexStart carries on with null as having no depth surface.
IDirect3DSurface8* D3D8Device::RenderTargetDepth(UINT width, UINT height)
{
    int c = DepthClass(width);
    if (c < 0) {
        LogF("ERROR! RenderToTexStart:: rt is too large: %u", width);
        return nullptr;
    }
    // A surface made for a smaller texture of the class cannot serve this one.
    if (m_rtDepth[c] && (m_rtDepthWidth[c] < width || m_rtDepthHeight[c] < height)) {
        // For example, a 256 x 256 surface is replaced when a 300 x 200 texture of the same class
        // arrives, and the new one is too low for 256 x 256 again.
        m_rtDepth[c]->Release();
        m_rtDepth[c] = nullptr;
    }
    if (!m_rtDepth[c]) {
        IDirect3DSurface8* surface = nullptr;
        m_lastResult = m_device->CreateDepthStencilSurface(width, height, m_formats[TEX_RENDER_TARGET_DEPTH],
                                                           D3DMULTISAMPLE_NONE, &surface);
        if (FAILED(m_lastResult) || !surface) {
            Log("ERROR! RenderToTexStart:: Cannot create zsurface");
            return nullptr;
        }
        m_rtDepth[c] = surface;
        m_rtDepthWidth[c] = width;
        m_rtDepthHeight[c] = height;
    }
    // The cache and the caller hold separate references, so dropping the cached surface does not
    // destroy one that is still in use.
    m_rtDepth[c]->AddRef();
    return m_rtDepth[c];
}

void D3D8Device::ReleaseRenderTargetDepth()
{
    // Gives up the cache's references only; clearing the slots makes the next request create new
    // surfaces.
    for (int c = 0; c < RT_DEPTH_CLASSES; ++c)
        if (m_rtDepth[c]) {
            m_rtDepth[c]->Release();
            m_rtDepth[c] = nullptr;
        }
}

static void ReleaseSurface(IDirect3DSurface8** surface)
{
    if (*surface)
        (*surface)->Release();
    *surface = nullptr;
}

bool D3D8Device::RenderToTexStart(TextureHandle* texture, bool useDepth)
{
    if (!texture || *texture < 0)
        return false;
    // There is one set of saved state, so passes cannot nest. m_rtSurface doubles as the mark that
    // a pass is running.
    if (m_rtSurface) {
        Log("ERROR! RenderToTexStart:: already rendering to a texture");
        return false;
    }
    TexEntry* entry = m_texMan.Entry(texture);
    IDirect3DSurface8* surface = nullptr;
    if (!m_device || !entry || !entry->frames[0]->texture ||
        FAILED(entry->frames[0]->texture->GetSurfaceLevel(0, &surface)) || !surface) {
        Log("ERROR! RenderToTexStart:: Cannot get surface level");
        return false;
    }
    UINT width = entry->frames[0]->desc.Width, height = entry->frames[0]->desc.Height;
    // The device adds a reference to each surface it returns here. They are held until
    // RenderToTexEnd, and each failure path releases what was obtained up to that point.
    if (FAILED(m_device->GetRenderTarget(&m_rtSavedTarget)) || !m_rtSavedTarget) {
        m_rtSavedTarget = nullptr;
        surface->Release();
        Log("ERROR! RenderToTexStart:: Cannot get rt");
        return false;
    }
    if (FAILED(m_device->GetDepthStencilSurface(&m_rtSavedDepth)) || !m_rtSavedDepth) {
        m_rtSavedDepth = nullptr;
        ReleaseSurface(&m_rtSavedTarget);
        surface->Release();
        Log("ERROR! RenderToTexStart:: Cannot get depth stencil");
        return false;
    }
    // Must be saved before SetViewport below replaces it with the texture's full area.
    m_rtSavedViewport = m_viewport;
    m_rtDepthInUse = RenderTargetDepth(width, height);
    m_rtUseDepth = useDepth;
    // The depth surface is bound in either case; without depth, mode 0 is pushed and has to be
    // popped on failure or at the end.
    if (!useDepth)
        PushSetDepthMode(0);
    m_lastResult = m_device->SetRenderTarget(surface, m_rtDepthInUse);
    if (FAILED(m_lastResult)) {
        Log("ERROR! RenderToTexStart:: Cannot set rt");
        if (!useDepth)
            PopDepthMode();
        ReleaseSurface(&m_rtDepthInUse);
        ReleaseSurface(&m_rtSavedDepth);
        ReleaseSurface(&m_rtSavedTarget);
        surface->Release();
        return false;
    }
    // Set only once the target has been accepted, so a failed start leaves RenderToTexEnd with
    // nothing to undo.
    m_rtSurface = surface;
    PushMatrix();
    PushProjection();
    Viewport viewport = {0, 0, width, height, 0.0f, 1.0f};
    SetViewport(&viewport);
    return true;
}

// Undoes a successful RenderToTexStart, and does nothing if none is in progress.
void D3D8Device::RenderToTexEnd()
{
    if (!m_rtSurface)
        return;
    ReleaseSurface(&m_rtSurface);
    if (m_device)
        m_lastResult = m_device->SetRenderTarget(m_rtSavedTarget, m_rtSavedDepth);
    // Comes after the target is restored, because SetRenderTarget in Direct3D 8 resets the
    // viewport to the whole new target.
    SetViewport(&m_rtSavedViewport);
    ReleaseSurface(&m_rtSavedTarget);
    ReleaseSurface(&m_rtSavedDepth);
    ReleaseSurface(&m_rtDepthInUse);
    PopMatrix(false);
    PopProjection();
    // Relies on the flag recorded at the start, so the pop matches the push.
    if (!m_rtUseDepth)
        PopDepthMode();
}
