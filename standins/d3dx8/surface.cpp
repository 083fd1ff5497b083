// Surface-to-surface copies with format conversion and scaling.
#include "d3dxlocal.h"
#include "pixels.h"

#include <string.h>

namespace {

// Copies a rectangle of one surface into a rectangle of another, changing format and size on the
// way. The whole source is read into ARGB, the wanted part is cut out, colour-keyed and resized,
// and the result is packed into the destination. A surface that refuses a lock is handled through
// a temporary image surface made on its own device, for reading as well as writing. The rectangles
// and formats must be checked before any pixels move, since the helpers compute addresses from
// them without tests.
bool RectInside(const RECT& r, const D3DSURFACE_DESC& d)
{
    return r.left >= 0 && r.top >= 0 && r.right > r.left && r.bottom > r.top && (UINT)r.right <= d.Width &&
           (UINT)r.bottom <= d.Height;
}

// A lockable copy of a surface that cannot be locked itself (render
// targets and other default-pool surfaces), made on its device.
HRESULT LockableCopy(IDirect3DSurface8* surface, const D3DSURFACE_DESC& desc, IDirect3DSurface8** out)
{
    IDirect3DDevice8* device = nullptr;
    // GetDevice adds a reference, which is given back below whether or not the copy succeeds.
    HRESULT hr = surface->GetDevice(&device);
    if (FAILED(hr) || !device)
        return FailDetail(FAILED(hr) ? hr : E_FAIL, "surface: cannot reach the device of an unlockable surface");
    // CopyRects neither converts nor scales, so the copy has the same size and format as the
    // surface.
    hr = device->CreateImageSurface(desc.Width, desc.Height, desc.Format, out);
    if (SUCCEEDED(hr)) {
        hr = device->CopyRects(surface, nullptr, 0, *out, nullptr);
        // On failure the copy is released and cleared here, so callers have nothing to free when
        // this function fails.
        if (FAILED(hr)) {
            (*out)->Release();
            *out = nullptr;
        }
    }
    device->Release();
    return FAILED(hr) ? FailDetail(hr, "surface: cannot copy into a system-memory surface") : D3D_OK;
}

HRESULT ReadSurface(IDirect3DSurface8* surface, const D3DSURFACE_DESC& desc, std::vector<uint32_t>* argb)
{
    IDirect3DSurface8* copy = nullptr;
    IDirect3DSurface8* readable = surface;
    D3DLOCKED_RECT locked;
    // Trying the lock is itself the test of whether the surface can be read directly.
    HRESULT hr = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) {
        hr = LockableCopy(surface, desc, &copy);
        if (FAILED(hr))
            return hr;
        readable = copy;
        hr = readable->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        if (FAILED(hr)) {
            copy->Release();
            return FailDetail(hr, "surface: cannot lock the source");
        }
    }
    // The full surface is converted with rows packed at desc.Width, and the caller picks its
    // rectangle out of that.
    argb->resize((size_t)desc.Width * desc.Height);
    PixelsToArgb(desc.Format, (const uint8_t*)locked.pBits, locked.Pitch, desc.Width, desc.Height, argb->data());
    readable->UnlockRect();
    if (copy)
        copy->Release();
    return D3D_OK;
}

HRESULT WriteRect(uint8_t* bits, int64_t pitch, D3DFORMAT format, const RECT& r, const uint32_t* argb)
{
    uint32_t w = (uint32_t)(r.right - r.left), h = (uint32_t)(r.bottom - r.top);
    // Block formats are addressed in whole blocks, so left and top must be multiples of 4. For
    // DXT1, left 8 and top 4 give one pitch plus 2 * 8 bytes.
    if (PixelFormatIsDxt(format))
        bits += (int64_t)(r.top / 4) * pitch + (int64_t)(r.left / 4) * PixelBlockBytes(format);
    else
        bits += (int64_t)r.top * pitch + (int64_t)r.left * PixelBytes(format);
    PixelsFromArgb(format, argb, w, h, bits, pitch);
    return D3D_OK;
}

HRESULT WriteSurface(IDirect3DSurface8* surface, const D3DSURFACE_DESC& desc, const RECT& r, const uint32_t* argb)
{
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(surface->LockRect(&locked, nullptr, 0))) {
        WriteRect((uint8_t*)locked.pBits, locked.Pitch, desc.Format, r, argb);
        surface->UnlockRect();
        return D3D_OK;
    }
    // An unlockable destination gets a written copy of itself.
    IDirect3DSurface8* copy = nullptr;
    // The copy starts with the destination's present contents. The whole surface is copied back
    // later, so without them the pixels outside r would be lost.
    HRESULT hr = LockableCopy(surface, desc, &copy);
    if (FAILED(hr))
        return hr;
    hr = copy->LockRect(&locked, nullptr, 0);
    if (SUCCEEDED(hr)) {
        WriteRect((uint8_t*)locked.pBits, locked.Pitch, desc.Format, r, argb);
        copy->UnlockRect();
        IDirect3DDevice8* device = nullptr;
        hr = surface->GetDevice(&device);
        if (SUCCEEDED(hr) && device) {
            hr = device->CopyRects(copy, nullptr, 0, surface, nullptr);
            device->Release();
        }
    }
    // The copy is released on success and on failure alike, after the copy back has been issued.
    copy->Release();
    return FAILED(hr) ? FailDetail(hr, "surface: cannot write the destination") : D3D_OK;
}

}  // namespace

HRESULT WINAPI D3DXLoadSurfaceFromSurface(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                                          const RECT* destinationRect, IDirect3DSurface8* source,
                                          const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                                          D3DCOLOR colourKey)
{
    ClearDetail();
    if (!destination || !source || destinationPalette || sourcePalette)
        return FailDetail(D3DERR_INVALIDCALL, "surface: no surface, or a palette was given");
    D3DSURFACE_DESC sd, dd;
    if (FAILED(source->GetDesc(&sd)) || FAILED(destination->GetDesc(&dd)))
        return FailDetail(D3DERR_INVALIDCALL, "surface: no description");
    if (!PixelFormatKnown(sd.Format) || !PixelFormatKnown(dd.Format))
        return FailDetail(D3DERR_NOTAVAILABLE, "surface: format %d or %d not converted", (int)sd.Format,
                          (int)dd.Format);
    // A null rectangle stands for the whole surface.
    RECT sr = {0, 0, (LONG)sd.Width, (LONG)sd.Height}, dr = {0, 0, (LONG)dd.Width, (LONG)dd.Height};
    if (sourceRect)
        sr = *sourceRect;
    if (destinationRect)
        dr = *destinationRect;
    // This also refuses empty and reversed rectangles, so the widths and heights computed below
    // are at least 1.
    if (!RectInside(sr, sd) || !RectInside(dr, dd))
        return FailDetail(D3DERR_INVALIDCALL, "surface: rectangle outside the surface");
    // Joining the two values with OR tests both at once: left 4 and top 2 give 6, and 6 & 3 is not
    // 0, so the call is refused.
    if (PixelFormatIsDxt(dd.Format) && ((dr.left | dr.top) & 3))
        return FailDetail(D3DERR_INVALIDCALL, "surface: a block-compressed rectangle must start on a block");
    std::vector<uint32_t> all;
    // The source is unlocked again before the destination is locked, so both may be the same
    // surface.
    HRESULT hr = ReadSurface(source, sd, &all);
    if (FAILED(hr))
        return hr;
    uint32_t sw = (uint32_t)(sr.right - sr.left), sh = (uint32_t)(sr.bottom - sr.top);
    std::vector<uint32_t> part((size_t)sw * sh);
    // Rows in the full image are sd.Width apart, while those of the part are sw apart.
    for (uint32_t y = 0; y < sh; ++y)
        memcpy(&part[(size_t)y * sw], &all[(size_t)(y + sr.top) * sd.Width + sr.left], (size_t)sw * 4);
    // A key of 0 means no keying. The comparison includes alpha, so 0xFF000000 matches opaque
    // black only. Keying comes before resizing, because blended pixels would no longer equal the
    // key.
    if (colourKey)
        for (uint32_t& c : part)
            if (c == colourKey)
                c = 0;
    uint32_t dw = (uint32_t)(dr.right - dr.left), dh = (uint32_t)(dr.bottom - dr.top);
    std::vector<uint32_t> scaled((size_t)dw * dh);
    ResizeArgb(part.data(), sw, sh, scaled.data(), dw, dh, filter == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : filter);
    return WriteSurface(destination, dd, dr, scaled.data());
}
