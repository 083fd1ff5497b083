// The few Direct3D 8 types the D3DX layer's decoders name, for building
// them natively (Linux, clang, libFuzzer) without the Windows headers. The
// values are Direct3D 8's.
#pragma once

#include <stdint.h>

// Gives the image decoders the integer types, format codes and result macros they need to compile
// off Windows. DWORD and LONG come from stdint types because long is 64 bits on 64-bit Linux,
// which would change field sizes and wraparound.
typedef unsigned int UINT;
typedef uint32_t DWORD;
typedef uint32_t ULONG;
typedef uint8_t BYTE;
typedef int32_t HRESULT;
typedef int32_t LONG;
typedef uint32_t D3DCOLOR;
#define WINAPI

struct RECT
{
    LONG left, top, right, bottom;
};
struct PALETTEENTRY
{
    BYTE peRed, peGreen, peBlue, peFlags;
};

// The first character lands in the lowest byte, so 'D', 'X', 'T', '1' gives 0x31545844, the same
// value as those four bytes read little-endian.
#define D3D_MAKEFOURCC(a, b, c, d) ((DWORD)(a) | (DWORD)(b) << 8 | (DWORD)(c) << 16 | (DWORD)(d) << 24)

enum D3DFORMAT
{
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_A8 = 28,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_DXT1 = D3D_MAKEFOURCC('D', 'X', 'T', '1'),
    D3DFMT_DXT2 = D3D_MAKEFOURCC('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = D3D_MAKEFOURCC('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = D3D_MAKEFOURCC('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = D3D_MAKEFOURCC('D', 'X', 'T', '5'),
};

enum D3DRESOURCETYPE
{
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_TEXTURE = 3,
};

enum D3DPOOL
{
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
};

#define D3D_OK ((HRESULT)0)
#define E_FAIL ((HRESULT)0x80004005)
#define D3DERR_INVALIDCALL ((HRESULT)0x8876086C)
#define D3DERR_NOTAVAILABLE ((HRESULT)0x8876086A)
// Only the sign decides: 0x80004005 is negative as a 32-bit HRESULT and fails, while a positive
// nonzero code still succeeds.
#define SUCCEEDED(hr) ((HRESULT)(hr) >= 0)
#define FAILED(hr) ((HRESULT)(hr) < 0)

class IDirect3DDevice8;
class IDirect3DTexture8;
class IDirect3DSurface8;
class IDirect3DVertexBuffer8;
class IDirect3DIndexBuffer8;
