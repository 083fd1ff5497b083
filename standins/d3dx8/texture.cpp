// Textures: image information, empty textures and textures from image
// files in memory, with D3DX's size, mip-level and format rules.
#include "d3dxlocal.h"
#include "pixels.h"

#include <string.h>

namespace {

// Creates textures, empty or filled from an image in memory, after adjusting the requested size,
// level count and format to what the device offers. The request is settled first, then the texture
// is created, and then each level is either copied as stored in the file or made from ARGB pixels.
// Smaller levels are made by halving the one before. Default-pool textures are filled through a
// system-memory twin. Failures pass up as HRESULT values, and the caller gets a texture only when
// every step has succeeded.
uint32_t RoundUpPow2(uint32_t v)
{
    uint32_t p = 1;
    while (p < v && p < MAX_IMAGE_DIMENSION)
        p <<= 1;
    return p;
}

uint32_t ChainLength(uint32_t w, uint32_t h)
{
    // Counts levels until both sides have shrunk to 1: 8 x 2 gives 8 x 2, 4 x 1, 2 x 1 and 1 x 1,
    // so 4.
    uint32_t n = 1;
    while ((w >> n) || (h >> n))
        ++n;
    return n;
}

// Candidates in order of closeness for a wanted format.
const D3DFORMAT* Candidates(D3DFORMAT wanted)
{
    // D3DFMT_UNKNOWN ends each list, and ClosestFormat stops there. Order matters, because the
    // first format the device accepts is taken.
    static const D3DFORMAT alpha8[] = {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5,
                                       D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,   D3DFMT_UNKNOWN};
    static const D3DFORMAT opaque32[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                                         D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_UNKNOWN};
    static const D3DFORMAT opaque16[] = {D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8,
                                         D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_UNKNOWN};
    static const D3DFORMAT alpha1[] = {D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_X1R5G5B5,
                                       D3DFMT_R5G6B5,   D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN};
    static const D3DFORMAT alpha4[] = {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5,
                                       D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,   D3DFMT_UNKNOWN};
    static const D3DFORMAT luminance[] = {D3DFMT_L8,       D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,   D3DFMT_A8R8G8B8,
                                          D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_UNKNOWN};
    static const D3DFORMAT lumAlpha[] = {D3DFMT_A8L8, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5,
                                         D3DFMT_UNKNOWN};
    static const D3DFORMAT alphaOnly[] = {D3DFMT_A8, D3DFMT_A8L8, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_UNKNOWN};
    static const D3DFORMAT dxt1[] = {D3DFMT_DXT1,     D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4,
                                     D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,   D3DFMT_UNKNOWN};
    static const D3DFORMAT dxt3[] = {D3DFMT_DXT3,     D3DFMT_DXT5,     D3DFMT_A8R8G8B8,
                                     D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5, D3DFMT_UNKNOWN};
    static const D3DFORMAT dxt5[] = {D3DFMT_DXT5,     D3DFMT_DXT3,     D3DFMT_A8R8G8B8,
                                     D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5, D3DFMT_UNKNOWN};
    switch (wanted) {
    case D3DFMT_A8R8G8B8: return alpha8;
    // R8G8B8 is in none of the lists, so a 24-bit request ends up in a 32-bit or 16-bit format.
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8: return opaque32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    // X4R4G4B4 is not a candidate itself, so such a request tries R5G6B5 first.
    case D3DFMT_X4R4G4B4: return opaque16;
    case D3DFMT_A1R5G5B5: return alpha1;
    case D3DFMT_A4R4G4B4: return alpha4;
    case D3DFMT_L8: return luminance;
    case D3DFMT_A8L8: return lumAlpha;
    case D3DFMT_A8: return alphaOnly;
    case D3DFMT_DXT1: return dxt1;
    // DXT2 is replaced by DXT3, and DXT4 below by DXT5, which have the same block layout.
    case D3DFMT_DXT2:
    case D3DFMT_DXT3: return dxt3;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return dxt5;
    default: return nullptr;
    }
}

// The closest format of the candidates that the device's adapter offers for
// the usage; the wanted one itself when the device cannot be asked.
HRESULT ClosestFormat(IDirect3DDevice8* device, DWORD usage, D3DFORMAT* format)
{
    const D3DFORMAT* list = Candidates(*format);
    if (!list)
        return FailDetail(D3DERR_NOTAVAILABLE, "texture: format %d is not offered by this layer", (int)*format);
    IDirect3D8* d3d = nullptr;
    D3DDEVICE_CREATION_PARAMETERS cp;
    D3DDISPLAYMODE mode;
    // Leaving here with success keeps the wanted format, and CreateTexture then decides whether it
    // works.
    if (FAILED(device->GetDirect3D(&d3d)) || !d3d)
        return D3D_OK;
    HRESULT hr = D3D_OK;
    if (SUCCEEDED(device->GetCreationParameters(&cp)) && SUCCEEDED(device->GetDisplayMode(&mode))) {
        // Failure is assumed before the search and replaced at the first match. If the two queries
        // above fail, this is skipped and the wanted format stands.
        hr = FailDetail(D3DERR_NOTAVAILABLE, "texture: the device offers no format close to %d", (int)*format);
        // CheckDeviceFormat judges a texture format against the display format, which is why the
        // display mode was fetched.
        for (const D3DFORMAT* f = list; *f != D3DFMT_UNKNOWN; ++f)
            if (SUCCEEDED(d3d->CheckDeviceFormat(cp.AdapterOrdinal, cp.DeviceType, mode.Format, usage, D3DRTYPE_TEXTURE,
                                                 *f))) {
                *format = *f;
                hr = D3D_OK;
                break;
            }
    }
    d3d->Release();
    return hr;
}

// D3DX's texture requirements: sizes, level count and format made valid.
HRESULT CheckRequirements(IDirect3DDevice8* device, UINT* width, UINT* height, UINT* levels, DWORD usage,
                          D3DFORMAT* format)
{
    D3DCAPS8 caps;
    // Zeroed caps set no limits, because each test below acts only on a set flag or a maximum
    // other than 0.
    memset(&caps, 0, sizeof(caps));
    device->GetDeviceCaps(&caps);
    // A size of 0 or D3DX_DEFAULT becomes 256. This comes before the limit test, where
    // D3DX_DEFAULT would count as a huge size.
    UINT w = (*width == 0 || *width == D3DX_DEFAULT) ? 256 : *width;
    UINT h = (*height == 0 || *height == D3DX_DEFAULT) ? 256 : *height;
    if (w > MAX_IMAGE_DIMENSION || h > MAX_IMAGE_DIMENSION)
        return FailDetail(D3DERR_INVALIDCALL, "texture: size %u x %u too large", w, h);
    // Sizes are rounded up, never down: 100 x 60 becomes 128 x 64. The limit test comes first
    // because RoundUpPow2 stops growing at MAX_IMAGE_DIMENSION.
    if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
        w = RoundUpPow2(w);
        h = RoundUpPow2(h);
    }
    if (caps.MaxTextureWidth && w > caps.MaxTextureWidth)
        w = caps.MaxTextureWidth;
    if (caps.MaxTextureHeight && h > caps.MaxTextureHeight)
        h = caps.MaxTextureHeight;
    // The shorter side grows to the longer one, after both have been cut to the device's maximum.
    if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && w != h)
        w = h = w > h ? w : h;
    // The chain is measured on the final size, since rounding and clamping change how many levels
    // fit. Asking for 0, the default or too many levels gives the full chain.
    UINT chain = ChainLength(w, h);
    UINT n = (*levels == 0 || *levels == D3DX_DEFAULT || *levels > chain) ? chain : *levels;
    if (usage & D3DUSAGE_RENDERTARGET)
        n = *levels == 1 ? 1 : n;
    if (*format == D3DFMT_UNKNOWN)
        *format = D3DFMT_A8R8G8B8;
    HRESULT hr = ClosestFormat(device, usage, format);
    // Width, height and levels are stored only after this test, so a failure leaves those three as
    // the caller passed them.
    if (FAILED(hr))
        return hr;
    *width = w;
    *height = h;
    *levels = n;
    return D3D_OK;
}

HRESULT WriteLevel(IDirect3DTexture8* texture, UINT level, D3DFORMAT format, const uint32_t* argb, uint32_t w,
                   uint32_t h)
{
    D3DLOCKED_RECT locked;
    HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
    if (FAILED(hr))
        return FailDetail(hr, "texture: cannot lock level %u", level);
    // The pixels must be w x h of this very level. The texture's own pitch is used, which may be
    // wider than a row.
    PixelsFromArgb(format, argb, w, h, (uint8_t*)locked.pBits, locked.Pitch);
    texture->UnlockRect(level);
    return D3D_OK;
}

HRESULT CopyRawLevel(IDirect3DTexture8* texture, UINT level, D3DFORMAT format, const ImageLevel& source)
{
    D3DLOCKED_RECT locked;
    HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
    if (FAILED(hr))
        return FailDetail(hr, "texture: cannot lock level %u", level);
    // Only the bytes that hold pixels are copied, since the file's pitch and the texture's pitch
    // may differ.
    uint64_t rowBytes = PixelRowBytes(format, source.width);
    // For DXT formats this counts rows of blocks, so a level 8 pixels high takes 2 copies.
    for (uint32_t y = 0; y < PixelRows(format, source.height); ++y)
        memcpy((uint8_t*)locked.pBits + (int64_t)y * locked.Pitch, source.data + (int64_t)y * source.pitch,
               (size_t)rowBytes);
    texture->UnlockRect(level);
    return D3D_OK;
}

// Level 0 of the decoded file as ARGB: the decoder's own pixels when they
// need no change, else a converted or colour-keyed copy in scratch.
const uint32_t* TopLevelArgb(const ImageFile& file, D3DCOLOR colourKey, std::vector<uint32_t>* scratch)
{
    uint32_t sw = file.info.Width, sh = file.info.Height;
    // The result may point into file or into scratch, so both must outlive its use, and scratch
    // must not be resized meanwhile.
    if (file.levels.empty() && !colourKey)
        return file.argb.data();
    // Stored levels hold pixels in the file's own format and need converting, while a file without
    // them already has its pixels in argb.
    if (!file.levels.empty()) {
        scratch->resize((size_t)sw * sh);
        PixelsToArgb(file.info.Format, file.levels[0].data, file.levels[0].pitch, sw, sh, scratch->data());
    } else
        scratch->assign(file.argb.begin(), file.argb.end());
    // All 32 bits must match the key, alpha included. Matching pixels become transparent black
    // before any resizing blends them.
    if (colourKey)
        for (uint32_t& c : *scratch)
            if (c == colourKey)
                c = 0;
    return scratch->data();
}

// Fills every level of texture from the decoded file. Each level is made
// once in ARGB and written once in the texture's format (packed or
// block-compressed straight into the locked level); a level of the
// file's own size is not copied before it is written.
HRESULT FillFromImage(IDirect3DTexture8* texture, const ImageFile& file, DWORD filter, DWORD mipFilter,
                      D3DCOLOR colourKey)
{
    D3DSURFACE_DESC desc;
    HRESULT hr = texture->GetLevelDesc(0, &desc);
    if (FAILED(hr))
        return FailDetail(hr, "texture: no level 0");
    UINT levels = texture->GetLevelCount();
    // Stored bytes can be used only if format and size agree and no colour key is set, as keying
    // changes pixels.
    bool raw = !file.levels.empty() && desc.Format == file.info.Format && desc.Width == file.info.Width &&
               desc.Height == file.info.Height && colourKey == 0;
    // A stored chain that covers every level is copied as it stands; no
    // level needs converting or resizing.
    if (raw && file.levels.size() >= levels) {
        for (UINT level = 0; level < levels; ++level) {
            hr = CopyRawLevel(texture, level, desc.Format, file.levels[level]);
            if (FAILED(hr))
                return hr;
        }
        return D3D_OK;
    }
    // The two buffers take turns as source and target of the halving, so a level is never resized
    // onto itself.
    std::vector<uint32_t> scratch, made[2];
    const uint32_t* current = TopLevelArgb(file, colourKey, &scratch);
    uint32_t w = desc.Width, h = desc.Height;
    // If the sizes agree, current keeps pointing at the decoded pixels and made[0] stays empty.
    if (w != file.info.Width || h != file.info.Height) {
        made[0].resize((size_t)w * h);
        ResizeArgb(current, file.info.Width, file.info.Height, made[0].data(), w, h, filter);
        current = made[0].data();
    }
    // The smaller levels must be filled even when no filter is asked for, so point sampling stands
    // in. The low byte holds the filter type, and the flags above it are ignored in this test.
    DWORD chainFilter = (mipFilter & 0xFF) == D3DX_FILTER_NONE ? D3DX_FILTER_POINT : mipFilter;
    for (UINT level = 0; level < levels; ++level) {
        // Reached with raw set when the file stores fewer levels than the texture has. Stored ones
        // are copied and the rest are made. The ARGB chain still runs through the stored levels,
        // so the first made level comes from the reduced top level, not from the last stored one.
        if (raw && level < file.levels.size())
            hr = CopyRawLevel(texture, level, desc.Format, file.levels[level]);
        else
            hr = WriteLevel(texture, level, desc.Format, current, w, h);
        if (FAILED(hr))
            return hr;
        // The last level needs no successor, so the resize is left out.
        if (level + 1 == levels)
            break;
        // A side that has reached 1 stays there while the other goes on halving: 4 x 1 is followed
        // by 2 x 1 and 1 x 1.
        uint32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        // Level 0 writes to made[1] because made[0] may hold the resized top level that is being
        // read. Level 1 then writes to made[0], and so on in turn.
        std::vector<uint32_t>& next = made[level & 1 ? 0 : 1];
        next.resize((size_t)nw * nh);
        ResizeArgb(current, w, h, next.data(), nw, nh, chainFilter);
        current = next.data();
        w = nw;
        h = nh;
    }
    return D3D_OK;
}

}  // namespace

HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info)
{
    ClearDetail();
    return ReadImageInfo(data, size, info);
}

HRESULT WINAPI D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                                 D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture)
{
    ClearDetail();
    if (!device || !texture)
        return FailDetail(D3DERR_INVALIDCALL, "texture: no device or output");
    *texture = nullptr;
    // The size, level count and format are changed in place, so CreateTexture below gets the
    // adjusted values, not the caller's.
    HRESULT hr = CheckRequirements(device, &width, &height, &mipLevels, usage, &format);
    if (FAILED(hr))
        return hr;
    hr = device->CreateTexture(width, height, mipLevels, usage, format, pool, texture);
    if (FAILED(hr)) {
        *texture = nullptr;
        return FailDetail(hr, "texture: CreateTexture %u x %u format %d failed", width, height, (int)format);
    }
    return D3D_OK;
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT width,
                                                   UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                                   D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colourKey,
                                                   D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                                   IDirect3DTexture8** texture)
{
    ClearDetail();
    if (!device || !texture || palette)
        return FailDetail(D3DERR_INVALIDCALL, "texture: no device or output, or a palette was asked for");
    *texture = nullptr;
    ImageFile file;
    HRESULT hr = DecodeImage(data, size, &file);
    if (FAILED(hr))
        return hr;
    // The file's size must go in before CheckRequirements, which would turn 0 or the default into
    // 256.
    if (width == 0 || width == D3DX_DEFAULT)
        width = file.info.Width;
    if (height == 0 || height == D3DX_DEFAULT)
        height = file.info.Height;
    // Likewise the file's format is put in here, since CheckRequirements would take A8R8G8B8 for
    // an unknown one.
    if (format == D3DFMT_UNKNOWN)
        format = file.info.Format;
    // The two defaults differ: the triangle filter fits the image to the texture size, and the box
    // filter makes the smaller levels.
    if (filter == D3DX_DEFAULT)
        filter = D3DX_FILTER_TRIANGLE;
    if (mipFilter == D3DX_DEFAULT)
        mipFilter = D3DX_FILTER_BOX;
    hr = CheckRequirements(device, &width, &height, &mipLevels, usage, &format);
    if (FAILED(hr))
        return hr;
    // A default-pool texture cannot be locked: it is filled through a
    // system-memory copy.
    bool staged = pool == D3DPOOL_DEFAULT;
    IDirect3DTexture8* target = nullptr;
    // The usage is dropped for the staging texture, because flags such as render target are tied
    // to the default pool. It is applied to the final texture below.
    hr = device->CreateTexture(width, height, mipLevels, staged ? 0 : usage, format, staged ? D3DPOOL_SYSTEMMEM : pool,
                               &target);
    if (FAILED(hr) || !target)
        return FailDetail(FAILED(hr) ? hr : E_FAIL, "texture: CreateTexture %u x %u format %d failed", width, height,
                          (int)format);
    hr = FillFromImage(target, file, filter, mipFilter, colourKey);
    // UpdateTexture copies from system memory to the default pool and needs matching formats, so
    // both textures are created from the same adjusted values.
    if (SUCCEEDED(hr) && staged) {
        IDirect3DTexture8* final = nullptr;
        hr = device->CreateTexture(width, height, mipLevels, usage, format, pool, &final);
        if (SUCCEEDED(hr))
            hr = device->UpdateTexture(target, final);
        // The staging texture is released whether or not the update worked. From here target is
        // the final texture, or null if it could not be created, and the shared cleanup below
        // handles both.
        target->Release();
        target = final;
        if (FAILED(hr))
            FailDetail(hr, "texture: cannot fill a default-pool texture");
    }
    if (FAILED(hr)) {
        if (target)
            target->Release();
        return hr;
    }
    // The caller gets the file's own size and format, which may differ from the texture's. Like
    // the texture pointer, it is written only on success, and the caller then owns the texture's
    // reference.
    if (info)
        *info = file.info;
    *texture = target;
    return D3D_OK;
}
