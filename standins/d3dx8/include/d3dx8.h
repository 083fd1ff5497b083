// The project's own D3DX 8 layer: the utility calls the renderer makes on a
// Direct3D 8 device, with D3DX's names, arguments and result codes.
//
// Offered: image information and textures from image files in memory (BMP,
// plain and packed, and TGA read here; PNG and JPEG through stb_image; DDS
// with DXT1/3/5, A8R8G8B8, X8R8G8B8, R5G6B5, A1R5G5B5, A4R4G4B4 and L8
// surfaces and mip chains read here),
// empty textures, surface-to-surface copies with format conversion and
// scaling, and triangle meshes with adjacency, in-place optimisation
// (compaction and strip order) and conversion to one triangle strip.
// Everything else of D3DX is left out. A call it cannot honour returns a
// failure code (D3DXERR_INVALIDDATA for bad image data, D3DERR_INVALIDCALL
// for bad arguments, D3DERR_NOTAVAILABLE for an unsupported format) and
// keeps one line on the cause for D3DXGetLastErrorDetail; it writes no log
// of its own, so the caller's one line stays the only one. Sizes in image files are checked against the data before use
// and dimensions are capped at 16384 (and at the device's maximum).
#pragma once

#include <d3d8.h>
#include <stdint.h>

#define D3DX_DEFAULT ((UINT)-1)

// Filter codes (the low byte; the others are not offered).
#define D3DX_FILTER_NONE 1
#define D3DX_FILTER_POINT 2
#define D3DX_FILTER_LINEAR 3
#define D3DX_FILTER_TRIANGLE 4
#define D3DX_FILTER_BOX 5

// Mesh options: where the mesh keeps its buffers.
#define D3DXMESH_32BIT 0x001
#define D3DXMESH_VB_SYSTEMMEM 0x010
#define D3DXMESH_VB_MANAGED 0x020
#define D3DXMESH_IB_SYSTEMMEM 0x100
#define D3DXMESH_IB_MANAGED 0x200
#define D3DXMESH_SYSTEMMEM (D3DXMESH_VB_SYSTEMMEM | D3DXMESH_IB_SYSTEMMEM)
#define D3DXMESH_MANAGED (D3DXMESH_VB_MANAGED | D3DXMESH_IB_MANAGED)

// OptimizeInplace flags.
#define D3DXMESHOPT_COMPACT 0x01000000
#define D3DXMESHOPT_ATTRSORT 0x02000000
#define D3DXMESHOPT_VERTEXCACHE 0x04000000
#define D3DXMESHOPT_STRIPREORDER 0x08000000

#define D3DXERR_CANNOTMODIFYINDEXBUFFER ((HRESULT)0x88760B54)
#define D3DXERR_INVALIDMESH ((HRESULT)0x88760B55)
#define D3DXERR_INVALIDDATA ((HRESULT)0x88760B59)

enum D3DXIMAGE_FILEFORMAT
{
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
};

struct D3DXIMAGE_INFO
{
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// A reference-counted block of bytes.
class ID3DXBuffer
{
public:
    virtual ULONG WINAPI AddRef() = 0;
    virtual ULONG WINAPI Release() = 0;
    virtual void* WINAPI GetBufferPointer() = 0;
    virtual DWORD WINAPI GetBufferSize() = 0;

protected:
    virtual ~ID3DXBuffer() {}
};

// A triangle mesh: one vertex buffer of an FVF and one 16-bit (or 32-bit)
// index buffer, both Direct3D buffers of the device, and one attribute
// (subset 0) per face.
class ID3DXMesh
{
public:
    virtual ULONG WINAPI AddRef() = 0;
    virtual ULONG WINAPI Release() = 0;
    virtual DWORD WINAPI GetNumFaces() = 0;
    virtual DWORD WINAPI GetNumVertices() = 0;
    virtual DWORD WINAPI GetFVF() = 0;
    virtual DWORD WINAPI GetOptions() = 0;
    virtual HRESULT WINAPI GetDevice(IDirect3DDevice8** device) = 0;
    // The buffers with one more reference each.
    virtual HRESULT WINAPI GetVertexBuffer(IDirect3DVertexBuffer8** out) = 0;
    virtual HRESULT WINAPI GetIndexBuffer(IDirect3DIndexBuffer8** out) = 0;
    virtual HRESULT WINAPI LockVertexBuffer(DWORD flags, BYTE** data) = 0;
    virtual HRESULT WINAPI UnlockVertexBuffer() = 0;
    virtual HRESULT WINAPI LockIndexBuffer(DWORD flags, BYTE** data) = 0;
    virtual HRESULT WINAPI UnlockIndexBuffer() = 0;
    // Three entries per face: the face across edges (0,1), (1,2), (2,0), or
    // 0xFFFFFFFF. Vertices closer than epsilon in position count as one.
    virtual HRESULT WINAPI GenerateAdjacency(float epsilon, DWORD* adjacency) = 0;
    // COMPACT drops unused vertices; STRIPREORDER orders faces along strips
    // and vertices by first use. The adjacency out (may equal the one in)
    // follows the new face order; faceRemap[new] = old face; the vertex
    // remap buffer holds one DWORD per new vertex: its old index.
    virtual HRESULT WINAPI OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                           ID3DXBuffer** vertexRemap) = 0;

protected:
    virtual ~ID3DXMesh() {}
};

// The cause of the last failing call of this layer ("" after a success of
// the image and mesh calls). Not part of D3DX; main thread only.
const char* D3DXGetLastErrorDetail();

HRESULT WINAPI D3DXCreateBuffer(DWORD size, ID3DXBuffer** out);

// Width, height, format and mip count of an image file in memory.
HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info);

// A texture from an image file in memory. width/height D3DX_DEFAULT (or 0):
// the file's size (rounded up to powers of two on a device that needs
// them); mipLevels 0 or D3DX_DEFAULT: the full chain; format D3DFMT_UNKNOWN:
// the file's own format; a format the device does not offer is replaced by
// the closest one it does. filter resizes the image onto level 0, mipFilter
// makes the lower levels. colourKey 0 keeps every pixel; otherwise pixels
// of that ARGB colour become transparent black. info may be null; palette
// must be null.
HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT width,
                                                   UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                                   D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colourKey,
                                                   D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                                   IDirect3DTexture8** texture);

// An empty texture, with the same size, mip and format rules.
HRESULT WINAPI D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                                 D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture);

// Copies a rectangle of one surface onto a rectangle of another (null: the
// whole surface), converting the format and scaling with filter. A source
// that cannot be locked (a render target) is first copied into a system-
// memory surface of the device. Palettes must be null.
HRESULT WINAPI D3DXLoadSurfaceFromSurface(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                                          const RECT* destinationRect, IDirect3DSurface8* source,
                                          const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                                          D3DCOLOR colourKey);

// An empty mesh of faces x 3 indices and vertices of the FVF.
HRESULT WINAPI D3DXCreateMeshFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                                 ID3DXMesh** mesh);

// One triangle strip through every face of the attribute (degenerate joins
// keep the winding) in a new 16-bit index buffer of the mesh's device.
HRESULT WINAPI D3DXConvertMeshSubsetToSingleStrip(ID3DXMesh* mesh, DWORD attributeId, DWORD indexBufferOptions,
                                                  IDirect3DIndexBuffer8** indexBuffer, DWORD* indexCount);
