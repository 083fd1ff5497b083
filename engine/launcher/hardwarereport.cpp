// The video hardware report: adapter identifier, display modes and the
// capability report of a Direct3D 8 device.
#include <stddef.h>
#include <string.h>

#include "displaysetup.h"
#include "logfile.h"
#include "renderdevice.h"

namespace {

// One row of a flag table. AppendFlags walks a table until it meets a null name, so each table
// must end with the {nullptr, 0} row; a row placed after that one is not printed.
struct CapsFlag
{
    const char* name;  // the Direct3D name without its prefix
    DWORD mask;        // a mask of several bits counts as set when any is
};

// Ties a DWORD field of D3DCAPS8 to the table that explains its bits. Fields with the same set of
// bits share a table, as SrcBlendCaps and DestBlendCaps do.
struct CapsField
{
    // Printed as the heading of the field's block and also used as the key of FindField, so it
    // must be unique in kFlagFields: the first match wins.
    const char* name;
    // Bytes from the start of D3DCAPS8. FieldValue reads a DWORD there, so only DWORD fields may
    // be listed.
    size_t offset;
    // Not owned; points to one of the constant tables below, which live as long as the program.
    const CapsFlag* flags;
};

// The rows of a table are printed in the order they stand in, so moving a row moves its line in
// the report.
const CapsFlag kCapsFlags[] = {
    {"READ_SCANLINE", D3DCAPS_READ_SCANLINE},
    {nullptr, 0},
};

const CapsFlag kCaps2Flags[] = {
    {"CANCALIBRATEGAMMA", D3DCAPS2_CANCALIBRATEGAMMA},
    {"CANRENDERWINDOWED", D3DCAPS2_CANRENDERWINDOWED},
    {"CANMANAGERESOURCE", D3DCAPS2_CANMANAGERESOURCE},
    {"DYNAMICTEXTURES", D3DCAPS2_DYNAMICTEXTURES},
    {"FULLSCREENGAMMA", D3DCAPS2_FULLSCREENGAMMA},
    {"NO2DDURING3DSCENE", D3DCAPS2_NO2DDURING3DSCENE},
    {"RESERVED", D3DCAPS2_RESERVED},
    {nullptr, 0},
};

// RESERVED is a mask of several bits here, so its line reads true as soon as one of them is set.
const CapsFlag kCaps3Flags[] = {
    {"ALPHA_FULLSCREEN_FLIP_OR_DISCARD", D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD},
    {"RESERVED", D3DCAPS3_RESERVED},
    {nullptr, 0},
};

// IMMEDIATE is the top bit and the others are single low bits. The default interval has the value
// 0 and so no bit to test, which is why it has no row.
const CapsFlag kPresentationIntervalsFlags[] = {
    {"IMMEDIATE", D3DPRESENT_INTERVAL_IMMEDIATE}, {"ONE", D3DPRESENT_INTERVAL_ONE},   {"TWO", D3DPRESENT_INTERVAL_TWO},
    {"THREE", D3DPRESENT_INTERVAL_THREE},         {"FOUR", D3DPRESENT_INTERVAL_FOUR}, {nullptr, 0},
};

const CapsFlag kCursorCapsFlags[] = {
    {"COLOR", D3DCURSORCAPS_COLOR},
    {"LOWRES", D3DCURSORCAPS_LOWRES},
    {nullptr, 0},
};

const CapsFlag kDevCapsFlags[] = {
    {"CANBLTSYSTONONLOCAL", D3DDEVCAPS_CANBLTSYSTONONLOCAL},
    {"CANRENDERAFTERFLIP", D3DDEVCAPS_CANRENDERAFTERFLIP},
    {"DRAWPRIMTLVERTEX", D3DDEVCAPS_DRAWPRIMTLVERTEX},
    {"EXECUTESYSTEMMEMORY", D3DDEVCAPS_EXECUTESYSTEMMEMORY},
    {"EXECUTEVIDEOMEMORY", D3DDEVCAPS_EXECUTEVIDEOMEMORY},
    {"HWRASTERIZATION", D3DDEVCAPS_HWRASTERIZATION},
    {"HWTRANSFORMANDLIGHT", D3DDEVCAPS_HWTRANSFORMANDLIGHT},
    {"NPATCHES", D3DDEVCAPS_NPATCHES},
    {"PUREDEVICE", D3DDEVCAPS_PUREDEVICE},
    {"QUINTICRTPATCHES", D3DDEVCAPS_QUINTICRTPATCHES},
    {"RTPATCHES", D3DDEVCAPS_RTPATCHES},
    {"RTPATCHHANDLEZERO", D3DDEVCAPS_RTPATCHHANDLEZERO},
    {"SEPARATETEXTUREMEMORIES", D3DDEVCAPS_SEPARATETEXTUREMEMORIES},
    {"TEXTURENONLOCALVIDMEM", D3DDEVCAPS_TEXTURENONLOCALVIDMEM},
    {"TEXTURESYSTEMMEMORY", D3DDEVCAPS_TEXTURESYSTEMMEMORY},
    {"TEXTUREVIDEOMEMORY", D3DDEVCAPS_TEXTUREVIDEOMEMORY},
    {"TLVERTEXSYSTEMMEMORY", D3DDEVCAPS_TLVERTEXSYSTEMMEMORY},
    {"TLVERTEXVIDEOMEMORY", D3DDEVCAPS_TLVERTEXVIDEOMEMORY},
    {nullptr, 0},
};

const CapsFlag kPrimitiveMiscCapsFlags[] = {
    {"BLENDOP", D3DPMISCCAPS_BLENDOP},
    {"CLIPPLANESCALEDPOINTS", D3DPMISCCAPS_CLIPPLANESCALEDPOINTS},
    {"CLIPTLVERTS", D3DPMISCCAPS_CLIPTLVERTS},
    {"COLORWRITEENABLE", D3DPMISCCAPS_COLORWRITEENABLE},
    {"CULLCCW", D3DPMISCCAPS_CULLCCW},
    {"CULLCW", D3DPMISCCAPS_CULLCW},
    {"CULLNONE", D3DPMISCCAPS_CULLNONE},
    {"LINEPATTERNREP", D3DPMISCCAPS_LINEPATTERNREP},
    {"MASKZ", D3DPMISCCAPS_MASKZ},
    {"TSSARGTEMP", D3DPMISCCAPS_TSSARGTEMP},
    {nullptr, 0},
};

const CapsFlag kRasterCapsFlags[] = {
    {"ANISOTROPY", D3DPRASTERCAPS_ANISOTROPY},
    {"ANTIALIASEDGES", D3DPRASTERCAPS_ANTIALIASEDGES},
    {"COLORPERSPECTIVE", D3DPRASTERCAPS_COLORPERSPECTIVE},
    {"DITHER", D3DPRASTERCAPS_DITHER},
    {"FOGRANGE", D3DPRASTERCAPS_FOGRANGE},
    {"FOGTABLE", D3DPRASTERCAPS_FOGTABLE},
    {"FOGVERTEX", D3DPRASTERCAPS_FOGVERTEX},
    {"MIPMAPLODBIAS", D3DPRASTERCAPS_MIPMAPLODBIAS},
    {"PAT", D3DPRASTERCAPS_PAT},
    {"STRETCHBLTMULTISAMPLE", D3DPRASTERCAPS_STRETCHBLTMULTISAMPLE},
    {"WBUFFER", D3DPRASTERCAPS_WBUFFER},
    {"WFOG", D3DPRASTERCAPS_WFOG},
    {"ZBIAS", D3DPRASTERCAPS_ZBIAS},
    {"ZBUFFERLESSHSR", D3DPRASTERCAPS_ZBUFFERLESSHSR},
    {"ZFOG", D3DPRASTERCAPS_ZFOG},
    {"ZTEST", D3DPRASTERCAPS_ZTEST},
    {nullptr, 0},
};

// Serves both ZCmpCaps and AlphaCmpCaps, which use the same D3DPCMPCAPS bits; a row added here
// shows up in both blocks.
const CapsFlag kZCmpCapsFlags[] = {
    {"ALWAYS", D3DPCMPCAPS_ALWAYS},
    {"EQUAL", D3DPCMPCAPS_EQUAL},
    {"GREATER", D3DPCMPCAPS_GREATER},
    {"GREATEREQUAL", D3DPCMPCAPS_GREATEREQUAL},
    {"LESS", D3DPCMPCAPS_LESS},
    {"LESSEQUAL", D3DPCMPCAPS_LESSEQUAL},
    {"NEVER", D3DPCMPCAPS_NEVER},
    {"NOTEQUAL", D3DPCMPCAPS_NOTEQUAL},
    {nullptr, 0},
};

// Serves SrcBlendCaps and DestBlendCaps. Both blocks list the same rows, and the true or false on
// each comes from the field's own value.
const CapsFlag kSrcBlendCapsFlags[] = {
    {"BOTHINVSRCALPHA", D3DPBLENDCAPS_BOTHINVSRCALPHA},
    {"BOTHSRCALPHA", D3DPBLENDCAPS_BOTHSRCALPHA},
    {"DESTALPHA", D3DPBLENDCAPS_DESTALPHA},
    {"DESTCOLOR", D3DPBLENDCAPS_DESTCOLOR},
    {"INVDESTALPHA", D3DPBLENDCAPS_INVDESTALPHA},
    {"INVDESTCOLOR", D3DPBLENDCAPS_INVDESTCOLOR},
    {"INVSRCALPHA", D3DPBLENDCAPS_INVSRCALPHA},
    {"INVSRCCOLOR", D3DPBLENDCAPS_INVSRCCOLOR},
    {"ONE", D3DPBLENDCAPS_ONE},
    {"SRCALPHA", D3DPBLENDCAPS_SRCALPHA},
    {"SRCALPHASAT", D3DPBLENDCAPS_SRCALPHASAT},
    {"SRCCOLOR", D3DPBLENDCAPS_SRCCOLOR},
    {"ZERO", D3DPBLENDCAPS_ZERO},
    {nullptr, 0},
};

const CapsFlag kShadeCapsFlags[] = {
    {"ALPHAGOURAUDBLEND", D3DPSHADECAPS_ALPHAGOURAUDBLEND},
    {"COLORGOURAUDRGB", D3DPSHADECAPS_COLORGOURAUDRGB},
    {"FOGGOURAUD", D3DPSHADECAPS_FOGGOURAUD},
    {"SPECULARGOURAUDRGB", D3DPSHADECAPS_SPECULARGOURAUDRGB},
    {nullptr, 0},
};

// Some of these bits are limits and not abilities: true for POW2 or SQUAREONLY means that the
// device restricts texture sizes. NONPOW2CONDITIONAL is to be read together with POW2: with both
// set, other sizes work under conditions.
const CapsFlag kTextureCapsFlags[] = {
    {"ALPHA", D3DPTEXTURECAPS_ALPHA},
    {"ALPHAPALETTE", D3DPTEXTURECAPS_ALPHAPALETTE},
    {"CUBEMAP", D3DPTEXTURECAPS_CUBEMAP},
    {"CUBEMAP_POW2", D3DPTEXTURECAPS_CUBEMAP_POW2},
    {"MIPCUBEMAP", D3DPTEXTURECAPS_MIPCUBEMAP},
    {"MIPMAP", D3DPTEXTURECAPS_MIPMAP},
    {"MIPVOLUMEMAP", D3DPTEXTURECAPS_MIPVOLUMEMAP},
    {"NONPOW2CONDITIONAL", D3DPTEXTURECAPS_NONPOW2CONDITIONAL},
    {"PERSPECTIVE", D3DPTEXTURECAPS_PERSPECTIVE},
    {"POW2", D3DPTEXTURECAPS_POW2},
    {"PROJECTED", D3DPTEXTURECAPS_PROJECTED},
    {"SQUAREONLY", D3DPTEXTURECAPS_SQUAREONLY},
    {"TEXREPEATNOTSCALEDBYSIZE", D3DPTEXTURECAPS_TEXREPEATNOTSCALEDBYSIZE},
    {"VOLUMEMAP", D3DPTEXTURECAPS_VOLUMEMAP},
    {"VOLUMEMAP_POW2", D3DPTEXTURECAPS_VOLUMEMAP_POW2},
    {nullptr, 0},
};

// Serves the filter fields of plain, cube and volume textures. MAGF, MINF and MIPF stand for
// magnification, minification and the filter between mip levels.
const CapsFlag kTextureFilterCapsFlags[] = {
    {"MAGFAFLATCUBIC", D3DPTFILTERCAPS_MAGFAFLATCUBIC},
    {"MAGFANISOTROPIC", D3DPTFILTERCAPS_MAGFANISOTROPIC},
    {"MAGFGAUSSIANCUBIC", D3DPTFILTERCAPS_MAGFGAUSSIANCUBIC},
    {"MAGFLINEAR", D3DPTFILTERCAPS_MAGFLINEAR},
    {"MAGFPOINT", D3DPTFILTERCAPS_MAGFPOINT},
    {"MINFANISOTROPIC", D3DPTFILTERCAPS_MINFANISOTROPIC},
    {"MINFLINEAR", D3DPTFILTERCAPS_MINFLINEAR},
    {"MINFPOINT", D3DPTFILTERCAPS_MINFPOINT},
    {"MIPFLINEAR", D3DPTFILTERCAPS_MIPFLINEAR},
    {"MIPFPOINT", D3DPTFILTERCAPS_MIPFPOINT},
    {nullptr, 0},
};

// Serves TextureAddressCaps and VolumeTextureAddressCaps.
const CapsFlag kTextureAddressCapsFlags[] = {
    {"BORDER", D3DPTADDRESSCAPS_BORDER},
    {"CLAMP", D3DPTADDRESSCAPS_CLAMP},
    {"INDEPENDENTUV", D3DPTADDRESSCAPS_INDEPENDENTUV},
    {"MIRROR", D3DPTADDRESSCAPS_MIRROR},
    {"MIRRORONCE", D3DPTADDRESSCAPS_MIRRORONCE},
    {"WRAP", D3DPTADDRESSCAPS_WRAP},
    {nullptr, 0},
};

// LineCaps comes after VolumeTextureAddressCaps in kFlagFields, so DumpRasterCaps stops before it
// and DumpDeviceCaps adds it by name.
const CapsFlag kLineCapsFlags[] = {
    {"ALPHACMP", D3DLINECAPS_ALPHACMP}, {"BLEND", D3DLINECAPS_BLEND}, {"FOG", D3DLINECAPS_FOG},
    {"TEXTURE", D3DLINECAPS_TEXTURE},   {"ZTEST", D3DLINECAPS_ZTEST}, {nullptr, 0},
};

const CapsFlag kStencilCapsFlags[] = {
    {"DECR", D3DSTENCILCAPS_DECR},       {"DECRSAT", D3DSTENCILCAPS_DECRSAT}, {"INCR", D3DSTENCILCAPS_INCR},
    {"INCRSAT", D3DSTENCILCAPS_INCRSAT}, {"INVERT", D3DSTENCILCAPS_INVERT},   {"KEEP", D3DSTENCILCAPS_KEEP},
    {"REPLACE", D3DSTENCILCAPS_REPLACE}, {"ZERO", D3DSTENCILCAPS_ZERO},       {nullptr, 0},
};

// Only the true flags of FVFCaps are rows here. The low 16 bits of the field hold a number, the
// count of texture coordinate sets, which DumpDeviceCaps prints apart from the flags.
const CapsFlag kFVFCapsFlags[] = {
    {"DONOTSTRIPELEMENTS", D3DFVFCAPS_DONOTSTRIPELEMENTS},
    {"PSIZE", D3DFVFCAPS_PSIZE},
    {nullptr, 0},
};

const CapsFlag kTextureOpCapsFlags[] = {
    {"ADD", D3DTEXOPCAPS_ADD},
    {"ADDSIGNED", D3DTEXOPCAPS_ADDSIGNED},
    {"ADDSIGNED2X", D3DTEXOPCAPS_ADDSIGNED2X},
    {"ADDSMOOTH", D3DTEXOPCAPS_ADDSMOOTH},
    {"BLENDCURRENTALPHA", D3DTEXOPCAPS_BLENDCURRENTALPHA},
    {"BLENDDIFFUSEALPHA", D3DTEXOPCAPS_BLENDDIFFUSEALPHA},
    {"BLENDFACTORALPHA", D3DTEXOPCAPS_BLENDFACTORALPHA},
    {"BLENDTEXTUREALPHA", D3DTEXOPCAPS_BLENDTEXTUREALPHA},
    {"BLENDTEXTUREALPHAPM", D3DTEXOPCAPS_BLENDTEXTUREALPHAPM},
    {"BUMPENVMAP", D3DTEXOPCAPS_BUMPENVMAP},
    {"BUMPENVMAPLUMINANCE", D3DTEXOPCAPS_BUMPENVMAPLUMINANCE},
    {"DISABLE", D3DTEXOPCAPS_DISABLE},
    {"DOTPRODUCT3", D3DTEXOPCAPS_DOTPRODUCT3},
    {"LERP", D3DTEXOPCAPS_LERP},
    {"MODULATE", D3DTEXOPCAPS_MODULATE},
    {"MODULATE2X", D3DTEXOPCAPS_MODULATE2X},
    {"MODULATE4X", D3DTEXOPCAPS_MODULATE4X},
    {"MODULATEALPHA_ADDCOLOR", D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR},
    {"MODULATECOLOR_ADDALPHA", D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA},
    {"MODULATEINVALPHA_ADDCOLOR", D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR},
    {"MODULATEINVCOLOR_ADDALPHA", D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA},
    {"MULTIPLYADD", D3DTEXOPCAPS_MULTIPLYADD},
    {"PREMODULATE", D3DTEXOPCAPS_PREMODULATE},
    {"SELECTARG1", D3DTEXOPCAPS_SELECTARG1},
    {"SELECTARG2", D3DTEXOPCAPS_SELECTARG2},
    {"SUBTRACT", D3DTEXOPCAPS_SUBTRACT},
    {nullptr, 0},
};

// NO_VSDT_UBYTE4 is a negative: true means that the device cannot take the D3DVSDT_UBYTE4 vertex
// type.
const CapsFlag kVertexProcessingCapsFlags[] = {
    {"DIRECTIONALLIGHTS", D3DVTXPCAPS_DIRECTIONALLIGHTS},
    {"LOCALVIEWER", D3DVTXPCAPS_LOCALVIEWER},
    {"MATERIALSOURCE7", D3DVTXPCAPS_MATERIALSOURCE7},
    {"POSITIONALLIGHTS", D3DVTXPCAPS_POSITIONALLIGHTS},
    {"TEXGEN", D3DVTXPCAPS_TEXGEN},
    {"TWEENING", D3DVTXPCAPS_TWEENING},
    {"NO_VSDT_UBYTE4", D3DVTXPCAPS_NO_VSDT_UBYTE4},
    {nullptr, 0},
};

// Flag fields by name, their offset in D3DCAPS8 and their flags.
const CapsField kFlagFields[] = {
    {"Caps", offsetof(D3DCAPS8, Caps), kCapsFlags},
    {"Caps2", offsetof(D3DCAPS8, Caps2), kCaps2Flags},
    {"Caps3", offsetof(D3DCAPS8, Caps3), kCaps3Flags},
    {"PresentationIntervals", offsetof(D3DCAPS8, PresentationIntervals), kPresentationIntervalsFlags},
    {"CursorCaps", offsetof(D3DCAPS8, CursorCaps), kCursorCapsFlags},
    {"DevCaps", offsetof(D3DCAPS8, DevCaps), kDevCapsFlags},
    {"PrimitiveMiscCaps", offsetof(D3DCAPS8, PrimitiveMiscCaps), kPrimitiveMiscCapsFlags},
    {"RasterCaps", offsetof(D3DCAPS8, RasterCaps), kRasterCapsFlags},
    {"ZCmpCaps", offsetof(D3DCAPS8, ZCmpCaps), kZCmpCapsFlags},
    {"SrcBlendCaps", offsetof(D3DCAPS8, SrcBlendCaps), kSrcBlendCapsFlags},
    {"DestBlendCaps", offsetof(D3DCAPS8, DestBlendCaps), kSrcBlendCapsFlags},
    {"AlphaCmpCaps", offsetof(D3DCAPS8, AlphaCmpCaps), kZCmpCapsFlags},
    {"ShadeCaps", offsetof(D3DCAPS8, ShadeCaps), kShadeCapsFlags},
    {"TextureCaps", offsetof(D3DCAPS8, TextureCaps), kTextureCapsFlags},
    {"TextureFilterCaps", offsetof(D3DCAPS8, TextureFilterCaps), kTextureFilterCapsFlags},
    {"CubeTextureFilterCaps", offsetof(D3DCAPS8, CubeTextureFilterCaps), kTextureFilterCapsFlags},
    {"VolumeTextureFilterCaps", offsetof(D3DCAPS8, VolumeTextureFilterCaps), kTextureFilterCapsFlags},
    {"TextureAddressCaps", offsetof(D3DCAPS8, TextureAddressCaps), kTextureAddressCapsFlags},
    {"VolumeTextureAddressCaps", offsetof(D3DCAPS8, VolumeTextureAddressCaps), kTextureAddressCapsFlags},
    {"LineCaps", offsetof(D3DCAPS8, LineCaps), kLineCapsFlags},
    {"StencilCaps", offsetof(D3DCAPS8, StencilCaps), kStencilCapsFlags},
    {"FVFCaps", offsetof(D3DCAPS8, FVFCaps), kFVFCapsFlags},
    {"TextureOpCaps", offsetof(D3DCAPS8, TextureOpCaps), kTextureOpCapsFlags},
    {"VertexProcessingCaps", offsetof(D3DCAPS8, VertexProcessingCaps), kVertexProcessingCapsFlags},
};

// Linear search by name. The result points into kFlagFields and stays valid for the whole run;
// null means that no row has the name.
const CapsField* FindField(const char* name)
{
    for (const CapsField& f : kFlagFields) {
        if (CompareText(f.name, name) == 0)
            return &f;
    }
    return nullptr;
}

// Reads a field chosen at run time by its byte offset. For Caps2 the offset is 12, after
// DeviceType, AdapterOrdinal and Caps of four bytes each, and the four bytes from there are the
// value.
DWORD FieldValue(const D3DCAPS8& caps, size_t offset)
{
    DWORD value;
    // Copying the bytes avoids reading the structure through a cast DWORD pointer, with the
    // alignment and aliasing rules that brings.
    memcpy(&value, (const char*)&caps + offset, sizeof(value));
    return value;
}

// Appends a heading and then one indented line per row of the field's table. Unset flags are
// printed too, so a field gives the same number of lines on every device. With only the COLOR bit
// set, CursorCaps gives its heading, "COLOR : true" and "LOWRES : false". The name must be one
// from kFlagFields, since the row found is used at once.
void AppendFlags(String& out, const D3DCAPS8& caps, const char* name)
{
    const CapsField* field = FindField(name);
    DWORD value = FieldValue(caps, field->offset);
    out += String(field->name) + "\n";
    // The null name ends the walk before the mask of the closing row is tested.
    for (const CapsFlag* f = field->flags; f->name; ++f)
        out += String::format("\t%s : %s\n", f->name, (value & f->mask) ? "true" : "false");
}

// Appends the blocks from first to last, both included, in the order of kFlagFields. That order is
// thus part of the report: a field inserted between the two names is printed without a change
// here. If first is not found, or stands after last, nothing is appended; if last is not found,
// the run goes on to the end of the table.
void AppendFlagRun(String& out, const D3DCAPS8& caps, const char* first, const char* last)
{
    bool on = false;
    for (const CapsField& f : kFlagFields) {
        // Stays true once first has been met, so the fields after it are taken without a name
        // match.
        on = on || CompareText(f.name, first) == 0;
        if (on)
            AppendFlags(out, caps, f.name);
        // Tested after the append, so that the block of last is still written.
        if (CompareText(f.name, last) == 0)
            break;
    }
}

// Decimal and unsigned: a field with all bits set prints as 4294967295, not as -1.
void AppendNumber(String& out, const char* name, unsigned value) { out += String::format("%s = %u\n", name, value); }

// Three decimals and no exponent, so a large limit such as 1e10 is written out in full as
// 10000000000.000.
void AppendFloat(String& out, const char* name, float value) { out += String::format("%s = %.3f\n", name, value); }

// Shader versions keep the major number in bits 8 to 15 and the minor in bits 0 to 7. The upper
// half only marks the kind of shader and is dropped: 0xFFFE0101 gives 1.1 and 0xFFFF0104 gives
// 1.4. A value of 0 prints as 0.0.
void AppendVersion(String& out, const char* name, DWORD version)
{
    out += String::format("%s = %u.%u\n", name, (unsigned)((version >> 8) & 0xFF), (unsigned)(version & 0xFF));
}

}  // namespace

// Shared by the mode list and the current mode line of the log, so both read alike. The rate is
// printed as stored, so a mode with rate 0 ends in "0 Hz".
String DisplayModeToText(const DisplayModeInfo& mode)
{
    return String::format("%u x %u x %s x %u Hz", mode.width, mode.height, FormatName(mode.format), mode.refreshRate);
}

// The driver version is a 64-bit number of four 16-bit parts, logged from the top down. A high
// half of 0x0004000E, for example, gives product 4 and version 14.
void LogAdapterIdentifier(const AdapterInfo& adapter)
{
    const D3DADAPTER_IDENTIFIER8& id = adapter.identifier;
    // HighPart is signed. As a DWORD its right shift brings in zeros, so a product number of
    // 0x8000 or more is not spoiled by sign bits.
    DWORD high = (DWORD)id.DriverVersion.HighPart;
    DWORD low = id.DriverVersion.LowPart;
    // The precision bounds the read to the size of the array, so a name that fills it without a
    // terminating zero does not run on into the next member.
    LogLine("Driver: %.*s", (int)sizeof(id.Driver), id.Driver);
    LogLine("Description: %.*s", (int)sizeof(id.Description), id.Description);
    LogLine("Driver version info:");
    LogLine("  Product: %u", (unsigned)(high >> 16));
    LogLine("  Version: %u", (unsigned)(high & 0xFFFF));
    LogLine("  SubVersion: %u", (unsigned)(low >> 16));
    LogLine("  Build: %u", (unsigned)(low & 0xFFFF));
    LogLine("Current display mode set is %s", DisplayModeToText(adapter.currentMode).c_str());
}

// The number printed is the position in adapter.modes, which differs from Direct3D's own mode
// index if modes were left out of the list.
void LogDisplayModes(const AdapterInfo& adapter)
{
    for (size_t i = 0; i < adapter.modes.size(); ++i)
        LogLine("mode %u %s", (unsigned)i, DisplayModeToText(adapter.modes[i]).c_str());
}

// Covers the first 19 fields of kFlagFields. The text ends in a line break, which DumpDeviceCaps
// needs so that LineCaps starts on a line of its own.
String DumpRasterCaps(const D3DCAPS8& caps)
{
    String out("\n");
    AppendFlagRun(out, caps, "Caps", "VolumeTextureAddressCaps");
    return out;
}

// Follows the order of the members in D3DCAPS8, with flag blocks, numbers and versions mixed as
// they come there. Each helper ends its text with a line break, so a further field takes one more
// call before the return.
String DumpDeviceCaps(const D3DCAPS8& caps)
{
    String out = DumpRasterCaps(caps);
    // From here the flag blocks are asked for by name, because plain numbers stand between them in
    // the structure.
    AppendFlags(out, caps, "LineCaps");
    AppendNumber(out, "MaxTextureWidth", caps.MaxTextureWidth);
    AppendNumber(out, "MaxTextureHeight", caps.MaxTextureHeight);
    AppendNumber(out, "MaxVolumeExtent", caps.MaxVolumeExtent);
    AppendNumber(out, "MaxTextureRepeat", caps.MaxTextureRepeat);
    AppendNumber(out, "MaxTextureAspectRatio", caps.MaxTextureAspectRatio);
    AppendNumber(out, "MaxAnisotropy", caps.MaxAnisotropy);
    // These limits are floats. AppendNumber would convert them to unsigned, which loses the
    // fraction and has no defined result for a negative guard band.
    AppendFloat(out, "MaxVertexW", caps.MaxVertexW);
    AppendFloat(out, "GuardBandLeft", caps.GuardBandLeft);
    AppendFloat(out, "GuardBandTop", caps.GuardBandTop);
    AppendFloat(out, "GuardBandRight", caps.GuardBandRight);
    AppendFloat(out, "GuardBandBottom", caps.GuardBandBottom);
    AppendFloat(out, "ExtentsAdjust", caps.ExtentsAdjust);
    AppendFlags(out, caps, "StencilCaps");
    AppendFlags(out, caps, "FVFCaps");
    // The texture coordinate count, indented like a row of the FVFCaps block above it. A field
    // value of 0x00100008 gives 8 here, while its upper bit shows as PSIZE : true in the rows.
    out += String::format("\tD3DFVFCAPS_TEXCOORDCOUNTMASK = %u\n", (unsigned)(caps.FVFCaps & 0xFFFF));
    AppendFlags(out, caps, "TextureOpCaps");
    AppendNumber(out, "MaxTextureBlendStages", caps.MaxTextureBlendStages);
    AppendNumber(out, "MaxSimultaneousTextures", caps.MaxSimultaneousTextures);
    AppendFlags(out, caps, "VertexProcessingCaps");
    AppendNumber(out, "MaxActiveLights", caps.MaxActiveLights);
    AppendNumber(out, "MaxUserClipPlanes", caps.MaxUserClipPlanes);
    AppendNumber(out, "MaxVertexBlendMatrices", caps.MaxVertexBlendMatrices);
    AppendNumber(out, "MaxVertexBlendMatrixIndex", caps.MaxVertexBlendMatrixIndex);
    AppendFloat(out, "MaxPointSize", caps.MaxPointSize);
    AppendNumber(out, "MaxPrimitiveCount", caps.MaxPrimitiveCount);
    AppendNumber(out, "MaxVertexIndex", caps.MaxVertexIndex);
    AppendNumber(out, "MaxStreams", caps.MaxStreams);
    AppendNumber(out, "MaxStreamStride", caps.MaxStreamStride);
    // A packed version needs its own helper: as a plain number, 1.1 would read 4294836481.
    AppendVersion(out, "VertexShaderVersion", caps.VertexShaderVersion);
    AppendNumber(out, "MaxVertexShaderConst", caps.MaxVertexShaderConst);
    AppendVersion(out, "PixelShaderVersion", caps.PixelShaderVersion);
    AppendFloat(out, "MaxPixelShaderValue", caps.MaxPixelShaderValue);
    // Lines end in a break except the last: the log adds its own.
    return out.substr(0, out.length() - 1);
}
