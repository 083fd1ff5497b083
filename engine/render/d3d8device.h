// The Direct3D 8 render device: private declaration shared by the files of
// the render folder.
#pragma once

#include <d3d8.h>

#include <vector>

#include "buffers.h"
#include "logslots.h"
#include "renderdevice.h"
#include "statecache.h"
#include "texman.h"

class ID3DXMesh;
class XmlIni;

const int ENGINE_STATE_COUNT = 27;
const int STACK_DEPTH = 64;
// Render-to-texture depth surfaces: one per class of texture width
// (16-31, 32-63, ..., 512-1023).
const int RT_DEPTH_CLASSES = 6;

// A mesh record of BuildStripMesh (free while mesh is null).
struct MeshRecord
{
    ID3DXMesh* mesh = nullptr;
    IUnknown* second = nullptr;
    int refs = 0;
    void* vertices = nullptr;
    int vertexCount = 0;
    uint16_t* indices = nullptr;
    int faces = 0;
    int format = 0;
};

static_assert(LOG_STATE_SLOTS == ENGINE_STATE_COUNT, "one push and one pop log slot per engine state");

// Texture formats chosen at device creation, in report order.
enum ChosenFormat
{
    TEX_RGBA = 0,
    TEX_RGBA_NO_COMPRESSION = 1,
    TEX_RGB_ALPHA = 2,
    TEX_RGB_ALPHA_NO_COMPRESSION = 3,
    TEX_RENDER_TARGET = 4,
    TEX_RENDER_TARGET_DEPTH = 5,
    CHOSEN_FORMAT_COUNT = 6,
};

// The console variables the device reads through cfg.
enum ConfigValue
{
    CFG_ADAPTER,
    CFG_WIDTH,
    CFG_HEIGHT,
    CFG_REFRESH,
    CFG_BACK_FORMAT,
    CFG_DEPTH_FORMAT,
    CFG_BEHAVIOUR,
    CFG_VSYNC,
    CFG_FULL_SCREEN,
    CFG_COMPRESSED,
    CFG_MAX_LIGHTS,
};

// What a caller that takes the device over for a while (the renderer
// benchmark) saves first and gives back at the end: the state cache's
// pending values (render and stage states, textures, streams, indices,
// vertex format, transforms), the values on top of the 27 engine state
// stacks, the material and whether the modelview waits for a deferred pop.
struct DeviceStateSave
{
    StateCache cache;
    uint32_t engineStates[ENGINE_STATE_COUNT];
    MaterialRecord material;
    bool deferredPop;
};

class D3D8Device : public RenderDevice
{
public:
    D3D8Device();

    bool Init(LogCallback log, EngineCore* cfg) override;
    bool CreateDevice() override;
    bool SetMode(HWND__* window, int width, int height, bool fullScreen, int refresh) override;

#define D3D8_STATE_OPS(Name, Type)           \
    void PushSet##Name(Type value) override; \
    void Push##Name() override;              \
    void Pop##Name() override;               \
    void Set##Name(Type value) override;     \
    Type Get##Name() override;
    RENDER_DEVICE_STATES(D3D8_STATE_OPS)
#undef D3D8_STATE_OPS

    void PushMultMatrix(const Matrix4* m) override;
    void PushMatrix() override;
    void PopMatrix(bool defer) override;
    void ApplyMatrix() override;
    void MultMatrix(const Matrix4* m) override;
    void PostMultMatrix(const Matrix4* m) override;
    const Matrix4* GetMatrix() override;
    const Matrix4* GetInverseMatrix() override;
    void LoadMatrix(const Matrix4* m) override;
    void LoadIdentity() override;
    void Translate(float x, float y, float z) override;
    void Rotate(float x, float y, float z, float angle) override;
    void Scale(float x, float y, float z) override;
    void GetViewAxes(Vector3* right, Vector3* up, Vector3* look) override;
    Vector3* GetEyePosition(Vector3* out) override;
    Vector3* GetMatrixTranslation(Vector3* out) override;
    void LoadProjection(const Matrix4* m) override;
    const Matrix4* GetProjection() override;
    void PushProjection() override;
    void PopProjection() override;
    Vector3* Unproject(Vector3* out, const float* screen) override;
    Vector3* Project(Vector3* out, const Vector3* v) override;

    void SetTextureMatrix(int stage, float su, float sv, float u, float v, float angle, bool raw) override;
    void SetTexGenProjection(int stage, const Matrix4* m, bool raw) override;
    void SetTexGenProjection3(int stage, const Matrix4* m, bool raw) override;
    void SetTextureTransformFlags(int stage, int kind) override;
    void SetTexCoordIndex(int stage, int mode, int index) override;
    void ResetTexCoords(int stage) override;

    bool RenderToTexStart(TextureHandle* texture, bool useDepth) override;
    void RenderToTexEnd() override;

    bool CheckDevice() override;
    void SetActive(bool active) override;
    bool BeginScene() override;
    bool EndScene() override;
    bool IsInScene() override;
    bool Present() override;
    int32_t Clear(unsigned flags, uint32_t colour) override;
    Viewport* GetViewport(Viewport* out) override;
    bool SetViewport(const Viewport* viewport) override;
    void AddLostCallback(DeviceCallback callback) override;
    void AddRestoreCallback(DeviceCallback callback) override;
    void SetGamma(float gamma, float brightness, float contrast) override;
    bool HasStencil() override;

    void SetAlphaTest(int ref) override;
    void SetTextureStageOp(int stage, int which, int mode) override;
    float GetMaxPointSize() override;

    bool LoadTexture(TextureHandle* out, const String& name, int flags) override;
    bool CreateTexture(TextureHandle* out, int width, int height, int kind) override;
    bool SetTexture(int stage, TextureHandle* texture, float t) override;
    int AddRefTexture(TextureHandle* texture) override;
    int ReleaseTexture(TextureHandle* texture) override;
    void SetTextureParam(TextureHandle* texture, int code, int value) override;
    void GetTextureName(TextureHandle* texture, String& out) override;
    bool FillTexture(TextureHandle* texture, int width, int height, const void* pixels, int kind, int level) override;
    bool ReadTexture(void* buffer, TextureHandle* texture) override;
    bool ReadTexturePixels(void* buffer, TextureHandle* texture, int width, int height) override;
    void GetTextureSize(TextureHandle* texture, int* width, int* height) override;
    bool CopyTexture(TextureHandle* destination, TextureHandle* source) override;

    bool CreateIndexBuffer(IndexBufferHandle* out, int count, bool dynamic) override;
    void SetIndices(IndexBufferHandle* buffer, int baseVertex) override;
    void* LockIndexBuffer(IndexBufferHandle* buffer, int count, int first, unsigned flags) override;
    void* LockIndexBufferAppend(IndexBufferHandle* buffer, int count, int* first, int* restarted) override;
    void UnlockIndexBuffer(IndexBufferHandle* buffer) override;
    int ReleaseIndexBuffer(IndexBufferHandle* buffer) override;
    int AddRefIndexBuffer(IndexBufferHandle* buffer) override;

    bool CreateVertexBuffer(VertexBufferHandle* out, int format, int count, unsigned flags) override;
    void SetVertexBuffer(VertexBufferHandle* buffer) override;
    void SetStreamSource(int stream, VertexBufferHandle* buffer) override;
    int ReservedVertexOp1(int a, int b) override;
    void ReservedVertexOp2() override;
    void* LockVertexBuffer(VertexBufferHandle* buffer, int count, int first, unsigned flags) override;
    void* LockVertexBufferAppend(VertexBufferHandle* buffer, int count, int* first) override;
    int GetFreeVertexCount(VertexBufferHandle* buffer) override;
    int GetVertexCapacity(VertexBufferHandle* buffer) override;
    void UnlockVertexBuffer(VertexBufferHandle* buffer) override;
    int AddRefVertexBuffer(VertexBufferHandle* buffer) override;
    int ReleaseVertexBuffer(VertexBufferHandle* buffer) override;

    bool DrawIndexedPrimitive(int type, int minIndex, int numVertices, int startIndex, int primCount) override;
    bool DrawPrimitive(int type, int startVertex, int primCount) override;

    int GetMaxLights() override;
    int32_t LightEnable(int index, int enable) override;
    int32_t SetLight(int index, const LightRecord* light) override;
    int32_t SetMaterial(const MaterialRecord* material) override;

    void VirtualToScreen(float* x, float* y) override;
    void ScreenToVirtual(float* x, float* y) override;

    int32_t SaveScreenshot() override;
    const char* GetBackBufferFormatName(int* bits) override;
    const char* GetLastErrorName() override;
    void ResetStats() override;
    int GetPrimitiveCount() override;
    void GetLockStats(int* vbLocks, int* ibLocks, int* vbDiscards) override;

    bool BuildStripMesh(int format, const void* vertices, int vertexCount, const uint16_t* indices, int triangleCount,
                        int unused, void** outVertices, int* outVertexCount, uint32_t** outRemap, uint16_t** outStrip,
                        int* outStripCount) override;
    bool GetCapFlag(int index) override;

    // Internal operations used across the folder.
    void ApplyStateCache();
    void FlushStates();
    void ResetRenderStates();
    bool RunResetProtocol();
    D3DFORMAT ChosenTextureFormat(int which) const { return m_formats[which]; }
    const StateCache& Cache() const { return m_cache; }
    // SaveState copies what RestoreState gives back. RestoreState makes the
    // saved values pending again (the next draw sends what differs from
    // what Direct3D holds; the device's creation and every reset make all
    // the states the engine uses pending, so a save names every one),
    // writes the saved engine state values into the current tops of their
    // stacks, and sets the material again when it changed. The matrix
    // stacks' contents and depths and the engine states' depths are the
    // caller's to pair. The textures and buffers bound at the save must
    // still exist.
    void SaveState(DeviceStateSave* out) const;
    void RestoreState(const DeviceStateSave& saved);
    // Stack depths (0 = only the base level), for tests.
    int StateDepth(int state) const { return m_stateTop[state]; }
    int ModelviewDepth() const { return m_modelviewTop; }
    int ProjectionDepth() const { return m_projectionTop; }
    // The Direct3D device, for the benchmark's raw comparison; after raw
    // calls, ApplyStateCache makes the next flush send everything again.
    IDirect3DDevice8* Direct3DDevice() const { return m_device; }

protected:
    // Test devices derive from this one to stand in for single operations.
    ~D3D8Device() override;

private:
    // Logging.
    void Log(const char* text);
    void LogF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool FirstTime(LogSlot slot);
    void LogOnce(LogSlot slot, const char* text);

    // Configuration (cfg may be null in a bare process).
    int CfgInt(int which) const;

    // Formats.
    bool TextureFormatCheck(D3DFORMAT adapterFormat, DWORD usage, D3DFORMAT format);
    bool DepthFormatCheck(D3DFORMAT adapterFormat, D3DFORMAT format);
    bool ChooseFromList(int list, const int* classes, int classCount, D3DFORMAT adapterFormat, D3DFORMAT* out);
    bool DepthSearch(int count, D3DFORMAT adapterFormat, int wanted, D3DFORMAT* out);
    D3DFORMAT ChooseDepthFormat(D3DFORMAT adapterFormat);
    bool ChooseFormats(D3DFORMAT adapterFormat);

    // Device creation.
    void LogDriver();
    bool CreateNewDevice();
    void ReadDeviceDescription();
    void LogCreationReport();
    void LoseResources(bool all);
    void RestoreResources();
    void ReleaseDevice();

    // Engine states.
    void ApplyEngineState(int state, uint32_t value);
    bool EngineStateValid(int state, uint32_t value) const;
    void EngineSet(int state, uint32_t value);
    bool EnginePush(int state);
    void EnginePop(int state);

    // Matrices.
    bool PushModelview();
    void RefreshView();
    void RefreshProjection();

    void SetTexGen(int stage, const Matrix4* m, bool raw, DWORD count);

    // Textures (textures.cpp): the image loader (one more reference on a
    // shared object, or a new one; null after its log line), the animated
    // loader (an entry index or -1) and the reset hooks.
    TexObject* LoadImage(const String& name, int flags, bool quietMissing);
    int LoadAnimated(const String& name, int flags);
    int LoadFrames(const String& name, XmlIni* ini);
    void TexturesLost();
    void TexturesRestore();

    // Render to texture (rendertarget.cpp): the depth surface of a width
    // class with one reference for the caller, or null after a log line.
    IDirect3DSurface8* RenderTargetDepth(UINT width, UINT height);
    void ReleaseRenderTargetDepth();

    // Meshes (meshes.cpp).
    int CreateMesh(int format, const void* vertices, int vertexCount, const uint16_t* indices, int triangleCount,
                   uint32_t* remap);
    int ReleaseMesh(int* index);
    void ReleaseAllMeshes();
    bool FailBuild(int* index, uint32_t** remap = nullptr, uint16_t** strip = nullptr, int* stripCount = nullptr);
    static void* CopyOut(const void* source, size_t bytes);

    LogCallback m_log;
    EngineCore* m_cfg;
    IDirect3D8* m_d3d;
    IDirect3DDevice8* m_device;

    D3DPRESENT_PARAMETERS m_present;
    D3DCAPS8 m_caps;
    D3DDISPLAYMODE m_desktop;
    D3DFORMAT m_backFormat;
    D3DFORMAT m_depthFormat;
    unsigned m_backWidth;
    unsigned m_backHeight;
    int m_cfgBackFormat;
    int m_cfgDepthFormat;
    D3DFORMAT m_formats[CHOSEN_FORMAT_COUNT];
    bool m_stencil;
    uint8_t m_capFlags[4];
    int m_maxLights;

    Viewport m_viewport;
    // The material last set; zero (Direct3D's own default) after creation
    // and reset.
    MaterialRecord m_material;
    bool m_inScene;
    bool m_active;
    HRESULT m_lastResult;
    bool m_deviceReleased;

    int m_primitives;
    LockStats m_lockStats;
    uint16_t m_gamma[256];

    std::vector<DeviceCallback> m_lostCallbacks;
    std::vector<DeviceCallback> m_restoreCallbacks;

    StateCache m_cache;
    uint32_t m_stateStack[ENGINE_STATE_COUNT][STACK_DEPTH];
    int m_stateTop[ENGINE_STATE_COUNT];

    Matrix4 m_modelview[STACK_DEPTH];
    int m_modelviewTop;
    Matrix4 m_inverse;
    bool m_inverseStale;
    bool m_deferredPop;
    Matrix4 m_projection[STACK_DEPTH];
    int m_projectionTop;

    BufferManager m_vertexBuffers;
    BufferManager m_indexBuffers;

    char m_formatName[32];
    char m_errorName[32];
    uint8_t m_loggedOnce[LOG_SLOT_COUNT];

    TexMan m_texMan;
    std::vector<MeshRecord> m_meshes;
    IDirect3DSurface8* m_rtDepth[RT_DEPTH_CLASSES] = {};
    UINT m_rtDepthWidth[RT_DEPTH_CLASSES] = {};
    UINT m_rtDepthHeight[RT_DEPTH_CLASSES] = {};
    IDirect3DSurface8* m_rtSurface = nullptr;
    IDirect3DSurface8* m_rtSavedTarget = nullptr;
    IDirect3DSurface8* m_rtSavedDepth = nullptr;
    IDirect3DSurface8* m_rtDepthInUse = nullptr;
    Viewport m_rtSavedViewport = {};
    bool m_rtUseDepth = true;

public:
    // Tests: the texture manager's tables and the buffer records.
    const TexMan& Textures() const { return m_texMan; }
    const BufferManager& VertexBuffers() const { return m_vertexBuffers; }
    const BufferManager& IndexBuffers() const { return m_indexBuffers; }
};
