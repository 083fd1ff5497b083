// Format and result names, and the choice of texture, render-target and
// depth formats from the candidate lists.
#include "d3d8device.h"

#include "d3dx8.h"
#include "enginecore.h"
#include "renderutil.h"

// Maps format and result codes to text for logging, and picks the formats the device will use by
// asking Direct3D about candidates in order of preference. ChooseFormats fills m_formats:
// ChooseFromList tries candidates through TextureFormatCheck, and ChooseDepthFormat searches the
// depth list through DepthFormatCheck. Each check leaves its result in m_lastResult, so after a
// search that field describes the last query made, not the whole search.
const char* FormatName(int format)
{
    struct Named
    {
        int format;
        const char* name;
    };
    static const Named names[] = {
        {D3DFMT_R8G8B8, "R8G8B8"},
        {D3DFMT_A8R8G8B8, "A8R8G8B8"},
        {D3DFMT_X8R8G8B8, "X8R8G8B8"},
        {D3DFMT_R5G6B5, "R5G6B5"},
        {D3DFMT_X1R5G5B5, "X1R5G5B5"},
        {D3DFMT_A1R5G5B5, "A1R5G5B5"},
        {D3DFMT_A4R4G4B4, "A4R4G4B4"},
        {D3DFMT_R3G3B2, "R3G3B2"},
        {D3DFMT_A8, "A8"},
        {D3DFMT_A8R3G3B2, "A8R3G3B2"},
        {D3DFMT_X4R4G4B4, "X4R4G4B4"},
        {D3DFMT_A8P8, "A8P8"},
        {D3DFMT_P8, "P8"},
        {D3DFMT_L8, "L8"},
        {D3DFMT_A8L8, "A8L8"},
        {D3DFMT_A4L4, "A4L4"},
        {D3DFMT_V8U8, "V8U8"},
        {D3DFMT_L6V5U5, "L6V5U5"},
        {D3DFMT_X8L8V8U8, "X8L8V8U8"},
        {D3DFMT_Q8W8V8U8, "Q8W8V8U8"},
        {D3DFMT_V16U16, "V16U16"},
        {D3DFMT_W11V11U10, "W11V11U10"},
        {D3DFMT_D16_LOCKABLE, "D16_LOCKABLE"},
        {D3DFMT_D32, "D32"},
        {D3DFMT_D15S1, "D15S1"},
        {D3DFMT_D24S8, "D24S8"},
        {D3DFMT_D24X8, "D24X8"},
        {D3DFMT_D24X4S4, "D24X4S4"},
        {D3DFMT_D16, "D16"},
        {D3DFMT_VERTEXDATA, "VERTEXDATA"},
        {D3DFMT_INDEX16, "INDEX16"},
        {D3DFMT_INDEX32, "INDEX32"},
        {D3DFMT_DXT1, "DXT1"},
        {D3DFMT_DXT2, "DXT2"},
        {D3DFMT_DXT3, "DXT3"},
        {D3DFMT_DXT4, "DXT4"},
        {D3DFMT_DXT5, "DXT5"},
        {D3DFMT_UYVY, "UYVY"},
        {D3DFMT_YUY2, "YUY2"},
    };
    for (const Named& n : names)
        if (n.format == format && format != 0)
            return n.name;
    return "UNKNOWN";
}

const char* HResultName(int32_t result)
{
    // Failure codes are negative as int32_t, so the value and the labels are all compared as
    // unsigned.
    switch ((uint32_t)result) {
    case 0: return "D3D_OK";
    case (uint32_t)E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case (uint32_t)D3DERR_OUTOFVIDEOMEMORY: return "D3DERR_OUTOFVIDEOMEMORY";
    case (uint32_t)D3DERR_NOTAVAILABLE: return "D3DERR_NOTAVAILABLE";
    case (uint32_t)D3DERR_INVALIDCALL: return "D3DERR_INVALIDCALL";
    case (uint32_t)D3DXERR_CANNOTMODIFYINDEXBUFFER: return "D3DXERR_CANNOTMODIFYINDEXBUFFER";
    case (uint32_t)D3DXERR_INVALIDMESH: return "D3DXERR_INVALIDMESH";
    case (uint32_t)D3DXERR_INVALIDDATA: return "D3DXERR_INVALIDDATA";
    case (uint32_t)E_FAIL: return "E_FAIL";
    default: return "unknown";
    }
}

bool D3D8Device::TextureFormatCheck(D3DFORMAT adapterFormat, DWORD usage, D3DFORMAT format)
{
    m_lastResult = m_d3d->CheckDeviceFormat((UINT)CfgInt(CFG_ADAPTER), D3DDEVTYPE_HAL, adapterFormat, usage,
                                            D3DRTYPE_TEXTURE, format);
    return SUCCEEDED(m_lastResult);
}

bool D3D8Device::DepthFormatCheck(D3DFORMAT adapterFormat, D3DFORMAT format)
{
    UINT adapter = (UINT)CfgInt(CFG_ADAPTER);
    m_lastResult = m_d3d->CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                            D3DRTYPE_SURFACE, format);
    if (FAILED(m_lastResult))
        return false;
    // A depth format can exist on the adapter and still not work with a given colour format, so
    // this second query is needed. The one format passed in serves as both the adapter and the
    // render-target format.
    m_lastResult = m_d3d->CheckDepthStencilMatch(adapter, D3DDEVTYPE_HAL, adapterFormat, adapterFormat, format);
    return SUCCEEDED(m_lastResult);
}

// Passes over one list, one per wanted class, stopping at the first hit.
bool D3D8Device::ChooseFromList(int list, const int* classes, int classCount, D3DFORMAT adapterFormat, D3DFORMAT* out)
{
    int count = 0;
    const FormatCandidate* candidates = FormatCandidates((FormatList)list, &count);
    DWORD usage = list == FORMATS_RENDER_TARGET ? D3DUSAGE_RENDERTARGET : 0;
    // The class loop is the outer one, so class order outranks list order: with classes {32, 16},
    // a supported 32 candidate at the end of the list wins over a supported 16 candidate at its
    // start.
    for (int c = 0; c < classCount; ++c)
        for (int i = 0; i < count; ++i)
            if (candidates[i].bitClass == classes[c] &&
                TextureFormatCheck(adapterFormat, usage, candidates[i].format)) {
                *out = candidates[i].format;
                return true;
            }
    return false;
}

// Looks at the first count candidates twice: first for those of the wanted class, then for any
// class, so a supported format of another class is taken only when no wanted one passes. On false,
// out is untouched.
bool D3D8Device::DepthSearch(int count, D3DFORMAT adapterFormat, int wanted, D3DFORMAT* out)
{
    int total = 0;
    const FormatCandidate* candidates = FormatCandidates(FORMATS_DEPTH, &total);
    // A caller may ask for more entries than the list has; the clamp keeps both loops inside it.
    if (count > total)
        count = total;
    for (int i = 0; i < count; ++i)
        if (candidates[i].bitClass == wanted && DepthFormatCheck(adapterFormat, candidates[i].format)) {
            *out = candidates[i].format;
            return true;
        }
    for (int i = 0; i < count; ++i)
        if (DepthFormatCheck(adapterFormat, candidates[i].format)) {
            *out = candidates[i].format;
            return true;
        }
    return false;
}

D3DFORMAT D3D8Device::ChooseDepthFormat(D3DFORMAT adapterFormat)
{
    D3DFORMAT depth = D3DFMT_D16;
    // The first three candidates get both passes before the search widens to six. If only the
    // fifth is supported, the first call fails and the any-class pass of the second finds it. When
    // nothing passes, D3DFMT_D16 is returned without having been confirmed.
    if (!DepthSearch(3, adapterFormat, 16, &depth) && !DepthSearch(6, adapterFormat, 16, &depth))
        depth = D3DFMT_D16;
    return depth;
}

// Stops at the first list without a usable format and returns false; entries of m_formats chosen
// before that point keep their new values.
bool D3D8Device::ChooseFormats(D3DFORMAT adapterFormat)
{
    const int key = CfgInt(CFG_COMPRESSED);
    // The configured class goes first and the rest follow as fallbacks. With key 32 the order is
    // 32, 0, 32, 16; the repeated pass can only fail again, so it changes nothing but the time
    // taken.
    const int compressedFirst[4] = {key, 0, 32, 16};
    const int uncompressed[2] = {32, 16};
    if (!ChooseFromList(FORMATS_TEXTURE_A, compressedFirst, 4, adapterFormat, &m_formats[TEX_RGBA]) ||
        !ChooseFromList(FORMATS_TEXTURE_A, uncompressed, 2, adapterFormat, &m_formats[TEX_RGBA_NO_COMPRESSION]) ||
        !ChooseFromList(FORMATS_TEXTURE_B, compressedFirst, 4, adapterFormat, &m_formats[TEX_RGB_ALPHA]) ||
        !ChooseFromList(FORMATS_TEXTURE_B, uncompressed, 2, adapterFormat, &m_formats[TEX_RGB_ALPHA_NO_COMPRESSION]) ||
        !ChooseFromList(FORMATS_RENDER_TARGET, uncompressed, 2, adapterFormat, &m_formats[TEX_RENDER_TARGET]))
        return false;
    // Must come after the condition above, whose last search fills in the render-target format
    // used here.
    m_formats[TEX_RENDER_TARGET_DEPTH] = ChooseDepthFormat(m_formats[TEX_RENDER_TARGET]);
    return true;
}
