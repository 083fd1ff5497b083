// Writing pixels into a texture level and reading a texture back as ARGB.
#include "d3d8device.h"

#include <string.h>

#include "d3dx8.h"

namespace {

// One destination pixel for FillTexture from a grey byte (kinds 2 and 3)
// or an ARGB pixel (kind 4); false for a format or kind it does not write.
bool FillPixel(D3DFORMAT format, int kind, uint32_t v, uint32_t* out)
{
    // The split channels matter only for kind 4; kinds 2 and 3 use v itself as a grey value from 0
    // to 255.
    uint32_t a = v >> 24, r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    // The multiplication copies the grey byte into each channel: 0x80 gives 0xFF808080 for kind 2,
    // which is opaque, and 0x80808080 for kind 3, where alpha follows the grey.
    case D3DFMT_X8R8G8B8: *out = kind == 2 ? 0xFF000000u | v * 0x010101u : kind == 3 ? v * 0x01010101u : v; return true;
    // Green has six bits here, so the five-bit grey is doubled for it. The format has no alpha,
    // and kind 3 writes 0.
    case D3DFMT_R5G6B5:
        *out = kind == 2   ? (v >> 3) << 11 | ((v >> 3) * 2) << 5 | v >> 3
               : kind == 3 ? 0
                           : (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
        return true;
    case D3DFMT_X1R5G5B5:
    // 0x421 has one bit at the bottom of each five-bit channel, so the product repeats the grey in
    // all three. Kind 3 also sets the alpha bit from 128 up: 0x80 gives 0xC210.
    case D3DFMT_A1R5G5B5:
        *out = kind == 2   ? 0x8000u | (v >> 3) * 0x421u
               : kind == 3 ? (v >= 128 ? 0x8000u : 0) | (v >> 3) * 0x421u
                           : (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
        return true;
    case D3DFMT_A4R4G4B4:
    // The same trick with four-bit channels: for kind 3, 0x80 gives 0x8888.
    case D3DFMT_X4R4G4B4:
        *out = kind == 2   ? 0xF000u | (v >> 4) * 0x111u
               : kind == 3 ? (v >> 4) * 0x1111u
                           : (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
        return true;
    default: return false;
    }
}

// The answer 2 holds only for the 16-bit formats FillPixel accepts, so FillTexture checks the
// format first.
int BytesOf(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 4 : 2; }

}  // namespace

// Writes one level of the first frame, converting each source pixel to the level's format. Once
// the lock succeeds, every path has to reach UnlockRect.
bool D3D8Device::FillTexture(TextureHandle* texture, int width, int height, const void* pixels, int kind, int level)
{
    TexEntry* entry = m_texMan.Entry(texture);
    IDirect3DTexture8* t = entry ? entry->frames[0]->texture : nullptr;
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT locked;
    if (!t || level < 0 || FAILED(t->GetLevelDesc((UINT)level, &desc)) ||
        FAILED(t->LockRect((UINT)level, &locked, nullptr, D3DLOCK_NOSYSLOCK))) {
        Log("cannot lock texture surface");
        return false;
    }
    // A trial conversion of 0 tests format and kind once before the loops, so the result of the
    // call for each pixel can be ignored.
    uint32_t probe;
    bool ok = pixels && width > 0 && height > 0 && kind >= 2 && kind <= 4 && FillPixel(desc.Format, kind, 0, &probe);
    if (ok) {
        // The source rows are width pixels apart; only the part that fits
        // the locked level is written.
        int w = width < (int)desc.Width ? width : (int)desc.Width;
        int h = height < (int)desc.Height ? height : (int)desc.Height;
        int sourceBytes = kind == 4 ? 4 : 1;
        int bytes = BytesOf(desc.Format);
        const uint8_t* source = (const uint8_t*)pixels;
        for (int y = 0; y < h; ++y) {
            // Steps by the full source width even when the row is clipped: a 300-pixel row going
            // into a 256-pixel level skips its last 44 pixels.
            const uint8_t* row = source + (size_t)y * (size_t)width * sourceBytes;
            uint8_t* out = (uint8_t*)locked.pBits + (int64_t)y * locked.Pitch;
            for (int x = 0; x < w; ++x) {
                uint32_t v;
                if (kind == 4)
                    memcpy(&v, row + (size_t)x * 4, 4);
                else
                    v = row[x];
                uint32_t p = 0;
                FillPixel(desc.Format, kind, v, &p);
                // Copies the low bytes of p, which come first in memory on little-endian x86;
                // 16-bit formats take just two of them.
                memcpy(out + (size_t)x * bytes, &p, (size_t)bytes);
            }
        }
    }
    t->UnlockRect((UINT)level);
    return ok;
}

// The buffer must hold width * height * 4 bytes of the texture's level 0. An unknown handle gives
// a size of 0 by 0, and the call below then fails.
bool D3D8Device::ReadTexture(void* buffer, TextureHandle* texture)
{
    int width = 0, height = 0;
    GetTextureSize(texture, &width, &height);
    return ReadTexturePixels(buffer, texture, width, height);
}

// Reads by way of a temporary A8R8G8B8 texture in system memory, which can be locked whatever the
// source's pool or format. D3DX converts the pixels and scales them with a box filter if the
// requested size differs.
bool D3D8Device::ReadTexturePixels(void* buffer, TextureHandle* texture, int width, int height)
{
    TexEntry* entry = m_texMan.Entry(texture);
    IDirect3DSurface8* source = nullptr;
    if (!entry || !entry->frames[0]->texture || FAILED(entry->frames[0]->texture->GetSurfaceLevel(0, &source))) {
        Log("cannot get surface for tex");
        return false;
    }
    IDirect3DTexture8* temp = nullptr;
    if (!m_device || !buffer || width <= 0 || height <= 0 ||
        FAILED(m_device->CreateTexture((UINT)width, (UINT)height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &temp)) ||
        !temp) {
        source->Release();
        Log("Cannot create temp texture");
        return false;
    }
    IDirect3DSurface8* target = nullptr;
    bool ok = false;
    D3DLOCKED_RECT locked;
    if (FAILED(temp->GetSurfaceLevel(0, &target)))
        Log("Cannot get surface2");
    else if (FAILED(D3DXLoadSurfaceFromSurface(target, nullptr, nullptr, source, nullptr, nullptr, D3DX_FILTER_BOX, 0)))
        Log("Cannot get out texture");
    else if (FAILED(target->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        Log("cannot lock surf");
    else {
        // Copied row by row because the surface's pitch may be larger than width * 4, while the
        // caller's buffer is tightly packed.
        for (int y = 0; y < height; ++y)
            memcpy((uint8_t*)buffer + (size_t)y * width * 4, (const uint8_t*)locked.pBits + (int64_t)y * locked.Pitch,
                   (size_t)width * 4);
        target->UnlockRect();
        ok = true;
    }
    // Success and failure both arrive here; target is null when the temporary surface could not be
    // obtained.
    if (target)
        target->Release();
    temp->Release();
    source->Release();
    return ok;
}
