// The render device: the engine's only renderer, one reference-counted
// object behind an abstract interface whose operation order is fixed.
//
// Rules of the interface:
// - No Direct3D type crosses it. Textures, vertex buffers and index buffers
//   belong to the device's managers; holders keep integer handles (-1 means
//   none) and pass them by pointer. Releasing the last reference sets the
//   caller's handle to -1. An invalid handle is ignored (0, null, no effect).
// - State setters (the 27 render states, stage presets, textures, streams,
//   indices, matrices) only make values pending; the next draw call sends
//   what differs from what was last sent.
// - The 27 render states and both matrix stacks hold 64 entries each; a push
//   beyond that and a pop at depth 0 are refused with one log line.
// - A result code is the Direct3D result: 0 on success, negative on failure.
// - Every failure returns its result (false, -1, null or a negative code)
//   and logs one line through the LogCallback given to Init.
// - The virtual screen is 1024 x 768; VirtualToScreen maps it onto the back
//   buffer (1024 x 768 until a device exists).
// - Textures are shared by file name and reference-counted per handle; a
//   handle may stand for an animated sequence whose frame SetTexture picks.
//   Textures, render-target depth surfaces and buffers survive a device
//   reset (default-pool textures come back with undefined contents).
#pragma once

#include <stdint.h>

#include "logcallback.h"
#include "refinterface.h"
#include "units.h"

class EngineCore;
class String;
struct HWND__;

typedef int TextureHandle;
typedef int VertexBufferHandle;
typedef int IndexBufferHandle;

// Sent as D3DPT_POINTLIST .. D3DPT_TRIANGLEFAN (code + 1).
enum PrimitiveType
{
    PRIM_POINTLIST = 0,
    PRIM_LINELIST = 1,
    PRIM_LINESTRIP = 2,
    PRIM_TRIANGLELIST = 3,
    PRIM_TRIANGLESTRIP = 4,
    PRIM_TRIANGLEFAN = 5,
};

// Vertex-layout codes of CreateVertexBuffer (VertexFormatToFvf gives the
// layout); 0 and unknown codes are position + colour + one texture pair.
enum VertexFormat
{
    VF_XYZ_DIFFUSE_TEX1 = 0,
    VF_XYZ_NORMAL_TEX1 = 1,
    VF_XYZ = 2,
    VF_XYZ_NORMAL = 3,
    VF_XYZ_NORMAL_DIFFUSE = 4,
    VF_XYZ_DIFFUSE = 5,
    VF_XYZRHW_DIFFUSE_TEX1 = 6,
    VF_XYZ_NORMAL_DIFFUSE_TEX1 = 7,
    VF_XYZ_DIFFUSE_TEX3D = 8,
    VF_XYZ_DIFFUSE_TEX2 = 9,
    VF_RAW8 = 10,
    VF_STREAM_XYZ = 11,
    VF_STREAM_DIFFUSE = 12,
    VF_STREAM_TEX1 = 13,
    VF_STREAM_TEX2 = 14,
};

// CreateVertexBuffer flags.
const unsigned VB_DYNAMIC = 0x200;  // default pool, restored after a reset
const unsigned VB_SOFTWARE_IF_NO_VS = 0x10000000;

// Clear flags (the values of D3DCLEAR_*).
enum : unsigned
{
    CLEAR_TARGET = 1,
    CLEAR_ZBUFFER = 2,
    CLEAR_STENCIL = 4,
};

// Lock flags (the values of D3DLOCK_*).
enum : unsigned
{
    LOCK_READONLY = 0x10,
    LOCK_NOSYSLOCK = 0x800,
    LOCK_NOOVERWRITE = 0x1000,
    LOCK_DISCARD = 0x2000,
};

// Laid out like D3DVIEWPORT8.
struct Viewport
{
    uint32_t x, y, width, height;
    float minZ, maxZ;
};

struct ColorRecord
{
    float r, g, b, a;
};

// Laid out like D3DLIGHT8, with the engine's type codes.
enum LightType
{
    LIGHT_POINT = 0,
    LIGHT_SPOT = 1,
    LIGHT_DIRECTIONAL = 2,
};

struct LightRecord
{
    int type;
    ColorRecord diffuse, specular, ambient;
    Vector3 position, direction;
    float range, falloff, attenuation0, attenuation1, attenuation2, theta, phi;
};

// Laid out like D3DMATERIAL8.
struct MaterialRecord
{
    ColorRecord diffuse, ambient, specular, emissive;
    float power;
};

typedef void (*DeviceCallback)();

// The 27 stackable render states in interface order: name and value type.
// Each gives five operations: PushSet<S>(v), Push<S>(), Pop<S>(), Set<S>(v)
// and Get<S>().
#define RENDER_DEVICE_STATES(X)   \
    X(BlendMode, int)             \
    X(DepthMode, int)             \
    X(CullMode, int)              \
    X(DepthFunc, int)             \
    X(Lighting, bool)             \
    X(Ambient, uint32_t)          \
    X(FogEnable, bool)            \
    X(FogColor, uint32_t)         \
    X(FogVertexMode, int)         \
    X(FogStart, float)            \
    X(FogEnd, float)              \
    X(FillMode, int)              \
    X(ZBias, int)                 \
    X(ShadeMode, int)             \
    X(PointSpriteEnable, int)     \
    X(PointScaleEnable, int)      \
    X(PointSizeMin, float)        \
    X(PointSizeMax, float)        \
    X(PointSize, float)           \
    X(PointScaleA, float)         \
    X(PointScaleB, float)         \
    X(PointScaleC, float)         \
    X(TextureFactor, uint32_t)    \
    X(LocalViewer, bool)          \
    X(SpecularEnable, bool)       \
    X(ColorWriteEnable, uint32_t) \
    X(NormalizeNormals, bool)

#define RENDER_DEVICE_STATE_OPS(Name, Type)     \
    virtual void PushSet##Name(Type value) = 0; \
    virtual void Push##Name() = 0;              \
    virtual void Pop##Name() = 0;               \
    virtual void Set##Name(Type value) = 0;     \
    virtual Type Get##Name() = 0;

class RenderDevice : public RefInterface
{
public:
    // Lifetime (Release, AddRef and Query come first, from RefInterface).
    // Keeps log and cfg; a non-null cfg makes its table the process-wide
    // CoreServices (null keeps it). Loads d3d8.dll; false when it or the
    // Direct3D object is missing.
    virtual bool Init(LogCallback log, EngineCore* cfg) = 0;
    // Chooses formats and creates the device in cfg->m_mainWnd from the
    // video console variables; a second call releases the first device.
    virtual bool CreateDevice() = 0;
    // Creates the device or resets the existing one; refresh is 0 windowed.
    virtual bool SetMode(HWND__* window, int width, int height, bool fullScreen, int refresh) = 0;

    RENDER_DEVICE_STATES(RENDER_DEVICE_STATE_OPS)

    // The modelview stack (pending view) and the projection stack.
    virtual void PushMultMatrix(const Matrix4* m) = 0;
    virtual void PushMatrix() = 0;
    // With defer the pending view is refreshed only by ApplyMatrix.
    virtual void PopMatrix(bool defer) = 0;
    virtual void ApplyMatrix() = 0;
    virtual void MultMatrix(const Matrix4* m) = 0;      // top = m x top (affine)
    virtual void PostMultMatrix(const Matrix4* m) = 0;  // top = top x m (full)
    virtual const Matrix4* GetMatrix() = 0;
    // Identity for a singular top; cached until the top changes.
    virtual const Matrix4* GetInverseMatrix() = 0;
    virtual void LoadMatrix(const Matrix4* m) = 0;
    virtual void LoadIdentity() = 0;
    virtual void Translate(float x, float y, float z) = 0;
    // About a unit axis, angle in radians.
    virtual void Rotate(float x, float y, float z, float angle) = 0;
    virtual void Scale(float x, float y, float z) = 0;
    virtual void GetViewAxes(Vector3* right, Vector3* up, Vector3* look) = 0;
    // The camera position in world space (row 3 of the inverse).
    virtual Vector3* GetEyePosition(Vector3* out) = 0;
    virtual Vector3* GetMatrixTranslation(Vector3* out) = 0;
    virtual void LoadProjection(const Matrix4* m) = 0;
    virtual const Matrix4* GetProjection() = 0;
    virtual void PushProjection() = 0;
    virtual void PopProjection() = 0;
    // World-space unit direction through the pixel screen[0], screen[1];
    // (0, 0, 0) when degenerate.
    virtual Vector3* Unproject(Vector3* out, const float* screen) = 0;
    // Screen pixel position (and view depth in z) of v, given relative to
    // the eye position.
    virtual Vector3* Project(Vector3* out, const Vector3* v) = 0;

    // Texture coordinates of stage 0 or 1 (other stages are ignored).
    virtual void SetTextureMatrix(int stage, float su, float sv, float u, float v, float angle, bool raw) = 0;
    virtual void SetTexGenProjection(int stage, const Matrix4* m, bool raw) = 0;
    virtual void SetTexGenProjection3(int stage, const Matrix4* m, bool raw) = 0;
    // kind 1..4: 1..4 components, 5..8 the same projected, else disabled.
    virtual void SetTextureTransformFlags(int stage, int kind) = 0;
    // mode 1 camera-space normal, 2 position, 3 reflection, else index.
    virtual void SetTexCoordIndex(int stage, int mode, int index) = 0;
    virtual void ResetTexCoords(int stage) = 0;

    // Render to texture.
    virtual bool RenderToTexStart(TextureHandle* texture, bool useDepth) = 0;
    virtual void RenderToTexEnd() = 0;

    // Frame.
    // True when the device can render; resets it when the driver allows.
    virtual bool CheckDevice() = 0;
    virtual void SetActive(bool active) = 0;
    virtual bool BeginScene() = 0;
    virtual bool EndScene() = 0;
    virtual bool IsInScene() = 0;
    virtual bool Present() = 0;
    // The whole target, z 1.0, stencil 0; returns the result code.
    virtual int32_t Clear(unsigned flags, uint32_t colour) = 0;
    virtual Viewport* GetViewport(Viewport* out) = 0;
    virtual bool SetViewport(const Viewport* viewport) = 0;
    // Each function is kept once and called in the order added: lost ones
    // before default-pool resources are released, restore ones after.
    virtual void AddLostCallback(DeviceCallback callback) = 0;
    virtual void AddRestoreCallback(DeviceCallback callback) = 0;
    // Each 0..1, 0.5 neutral.
    virtual void SetGamma(float gamma, float brightness, float contrast) = 0;
    virtual bool HasStencil() = 0;

    // Stage presets.
    // ref > 0 with device support: alpha >= ref passes; else test off.
    virtual void SetAlphaTest(int ref) = 0;
    // which 1: colour operation, else alpha; mode 0..24 (above: no change).
    virtual void SetTextureStageOp(int stage, int which, int mode) = 0;

    virtual float GetMaxPointSize() = 0;

    // Textures.
    virtual bool LoadTexture(TextureHandle* out, const String& name, int flags) = 0;
    virtual bool CreateTexture(TextureHandle* out, int width, int height, int kind) = 0;
    virtual bool SetTexture(int stage, TextureHandle* texture, float t) = 0;
    virtual int AddRefTexture(TextureHandle* texture) = 0;
    virtual int ReleaseTexture(TextureHandle* texture) = 0;
    virtual void SetTextureParam(TextureHandle* texture, int code, int value) = 0;
    virtual void GetTextureName(TextureHandle* texture, String& out) = 0;
    virtual bool FillTexture(TextureHandle* texture, int width, int height, const void* pixels, int kind,
                             int level) = 0;
    virtual bool ReadTexture(void* buffer, TextureHandle* texture) = 0;
    virtual bool ReadTexturePixels(void* buffer, TextureHandle* texture, int width, int height) = 0;
    virtual void GetTextureSize(TextureHandle* texture, int* width, int* height) = 0;
    virtual bool CopyTexture(TextureHandle* destination, TextureHandle* source) = 0;

    // Index buffers: 16-bit indices; dynamic ones survive a reset.
    virtual bool CreateIndexBuffer(IndexBufferHandle* out, int count, bool dynamic) = 0;
    virtual void SetIndices(IndexBufferHandle* buffer, int baseVertex) = 0;
    // count 0: the whole buffer; a range beyond the buffer gives null.
    virtual void* LockIndexBuffer(IndexBufferHandle* buffer, int count, int first, unsigned flags) = 0;
    // restarted (may be null) = 1 when the lock starts at index 0.
    virtual void* LockIndexBufferAppend(IndexBufferHandle* buffer, int count, int* first, int* restarted) = 0;
    virtual void UnlockIndexBuffer(IndexBufferHandle* buffer) = 0;
    virtual int ReleaseIndexBuffer(IndexBufferHandle* buffer) = 0;
    virtual int AddRefIndexBuffer(IndexBufferHandle* buffer) = 0;

    // Vertex buffers.
    virtual bool CreateVertexBuffer(VertexBufferHandle* out, int format, int count, unsigned flags) = 0;
    virtual void SetVertexBuffer(VertexBufferHandle* buffer) = 0;
    virtual void SetStreamSource(int stream, VertexBufferHandle* buffer) = 0;
    virtual int ReservedVertexOp1(int a, int b) = 0;  // always -1
    virtual void ReservedVertexOp2() = 0;             // does nothing
    virtual void* LockVertexBuffer(VertexBufferHandle* buffer, int count, int first, unsigned flags) = 0;
    // Appends after the cursor without overwriting; wraps to 0 with discard
    // when the rest is too short.
    virtual void* LockVertexBufferAppend(VertexBufferHandle* buffer, int count, int* first) = 0;
    virtual int GetFreeVertexCount(VertexBufferHandle* buffer) = 0;
    virtual int GetVertexCapacity(VertexBufferHandle* buffer) = 0;
    virtual void UnlockVertexBuffer(VertexBufferHandle* buffer) = 0;
    virtual int AddRefVertexBuffer(VertexBufferHandle* buffer) = 0;
    virtual int ReleaseVertexBuffer(VertexBufferHandle* buffer) = 0;

    // Drawing: flushes the pending states first; false draws nothing.
    virtual bool DrawIndexedPrimitive(int type, int minIndex, int numVertices, int startIndex, int primCount) = 0;
    virtual bool DrawPrimitive(int type, int startVertex, int primCount) = 0;

    // Lights.
    virtual int GetMaxLights() = 0;
    virtual int32_t LightEnable(int index, int enable) = 0;
    virtual int32_t SetLight(int index, const LightRecord* light) = 0;
    virtual int32_t SetMaterial(const MaterialRecord* material) = 0;

    // The 1024 x 768 virtual screen and back-buffer pixels.
    virtual void VirtualToScreen(float* x, float* y) = 0;
    virtual void ScreenToVirtual(float* x, float* y) = 0;

    // Utilities.
    // Writes the render target to the first free "screen%02u.tga" (never
    // overwriting a file); a negative result when no file was written.
    virtual int32_t SaveScreenshot() = 0;
    // Owned by the device until the next call; bits (may be null) 32, 16 or 0.
    virtual const char* GetBackBufferFormatName(int* bits) = 0;
    // Null when the last Direct3D result was not a failure.
    virtual const char* GetLastErrorName() = 0;
    virtual void ResetStats() = 0;
    virtual int GetPrimitiveCount() = 0;
    virtual void GetLockStats(int* vbLocks, int* ibLocks, int* vbDiscards) = 0;

    // Mesh: outputs are allocated through CoreServices and owned by the caller.
    virtual bool BuildStripMesh(int format, const void* vertices, int vertexCount, const uint16_t* indices,
                                int triangleCount, int unused, void** outVertices, int* outVertexCount,
                                uint32_t** outRemap, uint16_t** outStrip, int* outStripCount) = 0;

    // Flag 0: the device blends with LERP and MULTIPLYADD; other indexes false.
    virtual bool GetCapFlag(int index) = 0;

protected:
    ~RenderDevice() override {}
};

// A new Direct3D 8 device object, reference count 1, not yet initialised.
RenderDevice* CreateRenderDevice();

// The name of a Direct3D 8 format without its "D3DFMT_" prefix;
// "UNKNOWN" for other numbers.
const char* FormatName(int format);
// "D3D_OK", the name of a known failure, or "unknown".
const char* HResultName(int32_t result);

// The view volume of the device's camera as six world-space planes
// (0 top, 1 bottom, 2 left, 3 right, 4 far, 5 near); normals point out.
class Frustum
{
public:
    struct Plane
    {
        Vector3 normal;
        float w;
    };

    Frustum() : m_planeCount(0), m_mask(0) {}
    // Reads the eye, the modelview top and the viewport from device; a null
    // device leaves no planes (everything passes).
    void Build(RenderDevice* device, float farDistance, float angleScale, float unused, float fov);
    // 1 when the sphere may be visible, 0 when wholly outside a plane.
    int TestSphere(const Vector3& centre, float radius) const;

    Plane m_planes[6];
    unsigned m_planeCount;
    uint32_t m_mask;
};
