// The texture operations of the device: loading (animated files, then
// images through D3DX), creation, binding with the sampler settings,
// reference counting, filling, reading and copying.
#include "d3d8device.h"

#include <string.h>

#include "animtex.h"
#include "coreservices.h"
#include "d3dx8.h"
#include "enginecore.h"
#include "filestreamQMK.h"
#include "frametimer.h"
#include "renderutil.h"
#include "stringkvx.h"
#include "vfs.h"
#include "xmlini.h"

namespace {

bool IsDxt(D3DFORMAT f)
{
    return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

// The image loader's mip levels and filter for flag bits 0-1.
void MipChoice(int flags, UINT* levels, DWORD* filter)
{
    // The default case covers both 2 and 3. LoadFrames passes 2 for the frames of an animation, so
    // they get a linearly filtered mip chain.
    switch (flags & 3) {
    case 0:
        *levels = 0;
        *filter = D3DX_FILTER_NONE;
        break;
    case 1:
        *levels = D3DX_DEFAULT;
        *filter = D3DX_FILTER_POINT;
        break;
    default:
        *levels = D3DX_DEFAULT;
        *filter = D3DX_FILTER_LINEAR;
        break;
    }
}

}  // namespace

// Returns an object carrying one reference for the caller, whether newly loaded or found by name.
// A found object is shared as it is: flags count only for the first load of a name.
TexObject* D3D8Device::LoadImage(const String& name, int flags, bool quietMissing)
{
    if (name.empty())
        return nullptr;
    m_texMan.Attach(&m_cache, &m_device);
    if (TexObject* found = m_texMan.Find(name)) {
        ++found->refs;
        return found;
    }
    if (!DataFileNameAllowed(name.text())) {
        LogF("refused texture file name (absolute, drive or network path): %s", name.text());
        return nullptr;
    }
    char* data = VfsLoadFile(name.text());
    if (!data) {
        if (!quietMissing)
            LogF("Cannot open %s", name.text());
        return nullptr;
    }
    // Has to be read before any other file is loaded, since it reports the size of the last load.
    UINT size = VfsLastSize();
    // Bit 2 (4) asks for no compression, bit 3 (8) for full alpha.
    static const int chosen[4] = {TEX_RGBA, TEX_RGBA_NO_COMPRESSION, TEX_RGB_ALPHA, TEX_RGB_ALPHA_NO_COMPRESSION};
    D3DFORMAT wanted = m_formats[chosen[(flags >> 2) & 3]];
    D3DXIMAGE_INFO info;
    // If the query below fails, the zeroed info means an unknown format and a size of 0, so D3DX
    // is left to choose both or to fail by itself.
    memset(&info, 0, sizeof(info));
    D3DXGetImageInfoFromFileInMemory(data, size, &info);
    // A format is imposed only to compress an image that is not yet compressed. In the other cases
    // D3DFMT_UNKNOWN lets D3DX keep the format of the file.
    D3DFORMAT format = (IsDxt(info.Format) || !IsDxt(wanted)) ? D3DFMT_UNKNOWN : wanted;
    unsigned maxSize = m_cfg ? (unsigned)m_cfg->vidMaxTexSize.GetInt() : 2048u;
    unsigned maxW = maxSize < m_caps.MaxTextureWidth ? maxSize : (unsigned)m_caps.MaxTextureWidth;
    unsigned maxH = maxSize < m_caps.MaxTextureHeight ? maxSize : (unsigned)m_caps.MaxTextureHeight;
    // D3DX_DEFAULT takes the size from the file. Each side is limited on its own, so a 4096 x 512
    // image under a limit of 2048 becomes 2048 x 512 and loses its proportions.
    UINT width = info.Width > maxW ? maxW : D3DX_DEFAULT;
    UINT height = info.Height > maxH ? maxH : D3DX_DEFAULT;
    UINT levels;
    DWORD filter;
    MipChoice(flags, &levels, &filter);
    IDirect3DTexture8* texture = nullptr;
    HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(m_device, data, size, width, height, levels, 0, format,
                                                     D3DPOOL_MANAGED, filter, filter, 0, nullptr, nullptr, &texture);
    // Freed before the result is checked, so the failure path does not leak the file data.
    VfsFreeFile(data);
    if (FAILED(hr) || !texture) {
        LogF("D3DXCreateTextureFromFileInMemoryEx error: %s file: %s", HResultName(FAILED(hr) ? hr : E_FAIL),
             name.text());
        return nullptr;
    }
    return m_texMan.Add(texture, false, D3DPOOL_MANAGED, name);
}

// Returns the entry index or -1. The caller treats -1 as "try it as an image", so a file without
// the marker is not reported as an error here.
int D3D8Device::LoadAnimated(const String& name, int flags)
{
    FileStream stream;
    if (!stream.Open(name.text(), OPEN_READ))
        return -1;
    char marker[ANIMATED_TEXTURE_MARKER_SIZE];
    if (stream.Peek(marker, sizeof(marker)) != sizeof(marker) || !IsAnimatedTextureFile(marker, sizeof(marker)))
        return -1;
    XmlIni* ini = coreServices->CreateXmlIni ? coreServices->CreateXmlIni() : nullptr;
    if (!ini) {
        LogF("parse error: file: %s err: no XML-ini factory", name.text());
        return -1;
    }
    int result = -1;
    if (!ini->Load(stream) && ini->ErrorText())
        LogF("parse error: file: %s err: %s", name.text(), ini->ErrorText());
    else
        result = LoadFrames(name, ini);
    ini->Release();
    return result;
}

int D3D8Device::LoadFrames(const String& name, XmlIni* ini)
{
    int fps = ini->GetInt("MAPS", "FPS");
    String frame = ini->GetString("MAPS", "FRAME");
    int looped = ini->GetInt("MAPS", "LOOPED");
    if (frame.empty()) {
        LogF("shader: %s tex frames are not specified", name.text());
        return -1;
    }
    std::vector<TexObject*> frames;
    FramePattern pattern = SplitFramePattern(frame.text());
    // No digits in the pattern means a single still frame. Otherwise files are loaded from number
    // 0 upwards, and the first one that fails to load ends the sequence; that is why they are
    // loaded with quietMissing set.
    if (pattern.digits == 0) {
        if (TexObject* object = LoadImage(frame, 2, false))
            frames.push_back(object);
    } else {
        for (int i = 0; i <= LastFrameNumber(pattern); ++i) {
            TexObject* object = LoadImage(String(FrameName(pattern, i).c_str()), 2, true);
            if (!object)
                break;
            frames.push_back(object);
        }
    }
    if (frames.empty())
        return -1;
    // Appends the frames in reverse for play forth and back: A B C becomes A B C C B A. Each extra
    // listing needs a loader reference of its own, because ReleaseEntry calls ReleaseObject once
    // per listing.
    if (looped == 2)
        for (size_t i = frames.size(); i-- > 0;) {
            ++frames[i]->refs;
            frames.push_back(frames[i]);
        }
    // Taken only after all frames are loaded, so a failed load leaves no half-filled entry. The
    // reference from At is valid only until another entry is appended.
    int index = m_texMan.TakeEntry();
    TexEntry& entry = m_texMan.At(index);
    entry.SetDefaults(D3DTEXF_POINT);
    entry.fps = fps;
    entry.looped = looped;
    entry.name = name;
    entry.frames = frames;
    m_texMan.AddEntryReference(&entry);
    return index;
}

bool D3D8Device::LoadTexture(TextureHandle* out, const String& name, int flags)
{
    // Set first, so every failure below leaves the caller with a handle that SetTexture treats as
    // "no texture".
    if (out)
        *out = -1;
    if (name.empty()) {
        Log("invalid filename for tex");
        return false;
    }
    // Animated files are recognised by their content rather than their extension, so this attempt
    // comes before the image loader.
    int index = LoadAnimated(name, flags);
    if (index < 0) {
        TexObject* object = LoadImage(name, flags, false);
        if (!object) {
            LogF("texmap failed to load: %s", name.text());
            return false;
        }
        index = m_texMan.TakeEntry();
        TexEntry& entry = m_texMan.At(index);
        // The mip filter follows the choice in MipChoice: flag bits 0-1 at zero ask for no
        // generated mip levels, so sampling between levels stays off.
        entry.SetDefaults((flags & 3) ? D3DTEXF_POINT : D3DTEXF_NONE);
        entry.name = name;
        entry.frames.assign(1, object);
        // Brings the entry's count from 0 to 1; the handle given out owns that reference until
        // ReleaseTexture.
        m_texMan.AddEntryReference(&entry);
    }
    if (out)
        *out = index;
    return true;
}

bool D3D8Device::CreateTexture(TextureHandle* out, int width, int height, int kind)
{
    if (out)
        *out = -1;
    // The low 15 bits select the kind, and bit 0x8000 asks for a full mip chain instead of one
    // level. For example, 0x8002 is kind 2 with mips.
    int base = kind & 0x7FFF;
    if (base > 4 || kind < 0) {
        LogF("failed to create dynamic texture: unknown kind %d", kind);
        return false;
    }
    m_texMan.Attach(&m_cache, &m_device);
    D3DFORMAT format = base <= 1   ? m_formats[TEX_RENDER_TARGET]
                       : base == 3 ? m_formats[TEX_RGB_ALPHA_NO_COMPRESSION]
                                   : m_formats[TEX_RGBA_NO_COMPRESSION];
    // Kinds 0 and 1 share the render target format, but only kind 0 is a real render target. It
    // lives in the default pool, so its contents do not survive a device reset.
    bool target = base == 0;
    D3DPOOL pool = target ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    IDirect3DTexture8* texture = nullptr;
    HRESULT hr = D3DXCreateTexture(m_device, (UINT)width, (UINT)height, (kind & 0x8000) ? 0 : 1,
                                   target ? D3DUSAGE_RENDERTARGET : 0, format, pool, &texture);
    if (FAILED(hr) || !texture) {
        LogF("failed to create dynamic texture:sx = %d sy = %dusage = %sfmt = %spool = %serror = %s", width, height,
             target ? "rt" : "generic", FormatName(format), target ? "default" : "managed",
             HResultName(FAILED(hr) ? hr : E_FAIL));
        return false;
    }
    // The empty name keeps Find from ever sharing this texture with a loaded one. Add reads the
    // real size back, which matters when D3DX has adjusted the requested one.
    TexObject* object = m_texMan.Add(texture, target, pool, String());
    int index = m_texMan.TakeEntry();
    TexEntry& entry = m_texMan.At(index);
    entry.SetDefaults(D3DTEXF_NONE);
    entry.name.clear();
    entry.frames.assign(1, object);
    m_texMan.AddEntryReference(&entry);
    if (out)
        *out = index;
    return true;
}

bool D3D8Device::SetTexture(int stage, TextureHandle* texture, float t)
{
    if (stage < 0 || stage >= STAGE_COUNT)
        return false;
    // A null or negative handle is a valid request to unbind the stage. A handle to a free or
    // missing entry returns false below and leaves the stage as it was.
    if (!texture || *texture < 0) {
        m_cache.DeferTexture(stage, nullptr);
        return true;
    }
    TexEntry* entry = m_texMan.Entry(texture);
    if (!entry)
        return false;
    uint32_t now = coreServices && coreServices->m_timer ? coreServices->m_timer->Now() : 0;
    // A t of 0 or more picks the frame by fraction, and a negative t plays by the clock. Without a
    // timer, now is 0.
    int frame = SelectFrame(entry, (int)entry->frames.size(), t, now);
    m_cache.DeferTexture(stage, entry->frames[(size_t)frame]->texture);
    // Direct3D 8 keeps sampler settings with the stage, not with the texture, so the entry's own
    // settings are queued with every binding. Otherwise the previous texture's settings would
    // carry over.
    m_cache.DeferStageState(stage, D3DTSS_ADDRESSU, entry->addressU);
    m_cache.DeferStageState(stage, D3DTSS_ADDRESSV, entry->addressV);
    m_cache.DeferStageState(stage, D3DTSS_ADDRESSW, entry->addressW);
    m_cache.DeferStageState(stage, D3DTSS_MAXANISOTROPY, (uint32_t)entry->maxAnisotropy);
    m_cache.DeferStageState(stage, D3DTSS_MINFILTER, entry->minFilter);
    m_cache.DeferStageState(stage, D3DTSS_MAGFILTER, entry->magFilter);
    m_cache.DeferStageState(stage, D3DTSS_MIPFILTER, entry->mipFilter);
    m_cache.DeferStageState(stage, D3DTSS_BORDERCOLOR, entry->borderColor);
    float bias = m_cfg ? m_cfg->vidTexLodBias.GetFloat() : 0.0f;
    uint32_t bits;
    // The stage state takes a DWORD, so the float's bits are passed unconverted: a bias of -0.5 is
    // sent as 0xBF000000.
    memcpy(&bits, &bias, sizeof(bits));
    m_cache.DeferStageState(stage, D3DTSS_MIPMAPLODBIAS, bits);
    m_cache.DeferStageState(stage, D3DTSS_MAXMIPLEVEL, (uint32_t)entry->maxMipLevel);
    return true;
}

int D3D8Device::AddRefTexture(TextureHandle* texture)
{
    TexEntry* entry = m_texMan.Entry(texture);
    return entry ? m_texMan.AddEntryReference(entry) : 0;
}

int D3D8Device::ReleaseTexture(TextureHandle* texture) { return m_texMan.ReleaseEntry(texture); }

// Changes the entry only, so the new setting takes effect at the next SetTexture. All holders of
// the same handle share it. Unknown codes are ignored.
void D3D8Device::SetTextureParam(TextureHandle* texture, int code, int value)
{
    TexEntry* e = m_texMan.Entry(texture);
    if (!e)
        return;
    const uint32_t P = D3DTEXF_POINT, L = D3DTEXF_LINEAR, N = D3DTEXF_NONE;
    switch (code) {
    // Sets the filters together: 2 is linear without mips, 3 linear with the nearest mip level, 4
    // linear between levels too, and any other value is point sampling without mips.
    case 0:
        e->magFilter = e->minFilter = (value >= 2 && value <= 4) ? L : P;
        e->mipFilter = value == 3 ? P : value == 4 ? L : N;
        break;
    // Minification only: 5 and 6 use the nearest mip level, 7 and 8 blend two levels, and the even
    // values filter linearly within a level. Other values give point sampling without mips.
    case 1:
        e->minFilter = (value == 6 || value == 8) ? L : P;
        e->mipFilter = (value == 5 || value == 6) ? P : (value == 7 || value == 8) ? L : N;
        break;
    case 2: e->magFilter = value == 2 ? L : P; break;
    // 3 clamps and every other value wraps, here and for the two axes below.
    case 3: e->addressU = value == 3 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP; break;
    case 4: e->addressV = value == 3 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP; break;
    case 5: e->addressW = value == 3 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP; break;
    case 6: e->borderColor = (uint32_t)value; break;
    case 7: e->lodBias = value; break;
    case 8: e->maxMipLevel = value; break;
    default: break;
    }
}

void D3D8Device::GetTextureName(TextureHandle* texture, String& out)
{
    TexEntry* entry = m_texMan.Entry(texture);
    if (!entry)
        out = "not found";
    else
        out = entry->name;
}

// Answers from the stored description rather than the texture, so it also works while a
// default-pool texture is released around a reset. Entry refuses empty frame lists, so frames[0]
// exists.
void D3D8Device::GetTextureSize(TextureHandle* texture, int* width, int* height)
{
    TexEntry* entry = m_texMan.Entry(texture);
    if (width)
        *width = entry ? (int)entry->frames[0]->desc.Width : 0;
    if (height)
        *height = entry ? (int)entry->frames[0]->desc.Height : 0;
}

bool D3D8Device::CopyTexture(TextureHandle* destination, TextureHandle* source)
{
    TexEntry* to = m_texMan.Entry(destination);
    TexEntry* from = m_texMan.Entry(source);
    IDirect3DSurface8* d = nullptr;
    IDirect3DSurface8* s = nullptr;
    if (!m_device || !to || !from || !to->frames[0]->texture || !from->frames[0]->texture ||
        FAILED(to->frames[0]->texture->GetSurfaceLevel(0, &d)) ||
        FAILED(from->frames[0]->texture->GetSurfaceLevel(0, &s))) {
        // d may already be held when the source surface fails. s is the last one acquired, so it
        // needs no release here.
        if (d)
            d->Release();
        Log("cannot acquire surfaces to copy");
        return false;
    }
    // Copies the whole of level 0 of the first frames. CopyRects neither converts nor stretches,
    // so both textures must have the same format.
    m_lastResult = m_device->CopyRects(s, nullptr, 0, d, nullptr);
    s->Release();
    d->Release();
    if (FAILED(m_lastResult)) {
        Log("texcopy failed");
        return false;
    }
    return true;
}

// Call before resetting the device: the render target's depth surface and the default-pool
// textures must be gone by then. Managed textures are left alone, since Direct3D restores them
// itself.
void D3D8Device::TexturesLost()
{
    ReleaseRenderTargetDepth();
    m_texMan.Attach(&m_cache, &m_device);
    m_texMan.OnLost();
}

// The counterpart of TexturesLost, for use once the reset has succeeded. Handles keep their
// values, but render targets have to be drawn again.
void D3D8Device::TexturesRestore()
{
    m_texMan.Attach(&m_cache, &m_device);
    m_texMan.Restore(m_log);
}
