// A recording stand-in for IDirect3D8 and IDirect3DDevice8 with buffers,
// surfaces and textures in memory, for headless tests of the render device
// and of the D3DX layer. Every call the device makes that matters to the
// tests is appended to calls.
#pragma once

#include <d3d8.h>
#include <stdint.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

// Stands in for Direct3D 8 in memory: a FakeD3D8 answers adapter questions and creates FakeDevice
// objects, and the device makes FakeSurface, FakeTexture and buffer objects. Answers are scripted
// through a FakeSetup that the fakes reach by pointer, so the setup has to stay alive while they
// are in use. The state and draw calls with bodies here append a FakeCall, and many also update a
// snapshot of the bound state, so a test can check either the order of calls or the final state.
// Textures, buffers and target pointers appear in the log as bare addresses, which keep nothing
// alive.
struct FakeCall
{
    std::string name;
    uint64_t a, b, c;
};

// One adapter of a table-driven fake (display enumeration tests).
struct FakeAdapter
{
    std::string description = "Fake adapter";
    // Filled in D3DDISPLAYMODE order: width, height, refresh rate, format.
    D3DDISPLAYMODE current = {1024, 768, 60, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> modes;
    // Holds D3DFORMAT values as int. This is a deny list, unlike the sets of accepted formats:
    // left empty, it refuses nothing.
    std::set<int> refusedDisplayFormats;  // CheckDeviceType fails for these
    std::set<int> depthFormats = {D3DFMT_D16, D3DFMT_D24S8};
    DWORD devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
};

// What the fake adapter offers and how the fake device answers.
struct FakeSetup
{
    // Empty: one adapter answering from the fields below; otherwise these
    // adapters, with their modes, checks and device caps.
    std::vector<FakeAdapter> adapters;
    D3DFORMAT desktopFormat = D3DFMT_X8R8G8B8;
    std::set<int> textureFormats = {D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8};
    std::set<int> renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    std::set<int> depthFormats = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16};
    // All zero until a test fills it in, so code that looks for a capability bit or a texture size
    // limit here finds none by default.
    D3DCAPS8 caps = {};
    bool failDisplayMode = false;
    HRESULT createResult = D3D_OK;
    HRESULT cooperativeLevel = D3D_OK;
    // With {D3DERR_DEVICELOST, D3D_OK} the first Reset that gets this far fails, the second
    // succeeds, and later ones succeed because the list has run out.
    std::vector<HRESULT> resetResults;  // consumed front first; empty: D3D_OK
    bool failBufferCreation = false;
    bool failImageSurface = false;
    bool failTextureCreation = false;
    bool failDepthSurface = false;
    bool failSetRenderTarget = false;
    D3DFORMAT renderTargetFormat = D3DFMT_UNKNOWN;  // UNKNOWN: the back-buffer format
    uint32_t renderTargetFill = 0xFF112233u;
    // Runs when the last reference of a fake device goes, before the device
    // is freed: a test looks at its holders in the middle of their release.
    std::function<void()> onDeviceRelease;
};

// Declared early because FakeD3D8, FakeSurface and FakeTexture hold pointers to the device before
// its class is defined.
class FakeDevice;

// One indexed draw with all its arguments. FakeCall has room for three values only, and in
// Direct3D 8 the base vertex and the stream come from earlier calls, so they are captured here
// beside the draw's own arguments. The device fills this by position, so a change in the order of
// the fields must be matched in DrawIndexedPrimitive.
struct FakeIndexedDraw
{
    int type;
    UINT minIndex, vertices, start, count, baseVertex;
    // Borrowed: no reference is taken when the draw is recorded. Compare the address, but do not
    // follow it once the buffer may have been released.
    IDirect3DVertexBuffer8* stream0;
};

// The adapter side of the fake. It stores the setup pointer without copying the setup, so a field
// that a test changes later is what the next read through the pointer sees.
class FakeD3D8 : public IDirect3D8
{
public:
    explicit FakeD3D8(FakeSetup* setup) : m_setup(setup) {}
    virtual ~FakeD3D8() {}

    HRESULT WINAPI QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG WINAPI AddRef() override { return ++m_refs; }
    ULONG WINAPI Release() override;
    HRESULT WINAPI RegisterSoftwareDevice(void*) override { return D3DERR_INVALIDCALL; }
    UINT WINAPI GetAdapterCount() override;
    HRESULT WINAPI GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER8* id) override;
    UINT WINAPI GetAdapterModeCount(UINT adapter) override;
    HRESULT WINAPI EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT WINAPI GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* mode) override;
    HRESULT WINAPI CheckDeviceType(UINT adapter, D3DDEVTYPE, D3DFORMAT display, D3DFORMAT, WINBOOL) override;
    HRESULT WINAPI CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE,
                                     D3DFORMAT format) override;
    // Refuses every multisample type, even D3DMULTISAMPLE_NONE, so code under test must reach its
    // plain back buffer without a positive answer from here.
    HRESULT WINAPI CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, WINBOOL, D3DMULTISAMPLE_TYPE) override
    {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT WINAPI CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT format) override;
    HRESULT WINAPI GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS8* caps) override;
    HMONITOR WINAPI GetAdapterMonitor(UINT) override { return nullptr; }
    HRESULT WINAPI CreateDevice(UINT adapter, D3DDEVTYPE, HWND, DWORD behaviour, D3DPRESENT_PARAMETERS* pp,
                                IDirect3DDevice8** out) override;

    // Kept apart from FakeDevice::calls, so the two logs do not show how an adapter call and a
    // device call were ordered against each other.
    std::vector<FakeCall> calls;  // adapter calls: checks and creation
    int devicesCreated = 0;
    // Null until a device has been created, so check it before reading a device log through it.
    FakeDevice* lastDevice = nullptr;
    // Starts at 1 because the code that receives the object owns a reference from the start, as
    // with Direct3DCreate8.
    int m_refs = 1;

private:
    // The table adapter, or null when the setup has none (or a is outside).
    const FakeAdapter* Table(UINT a) const;

    FakeSetup* m_setup;
};

// Counts of live fake objects, for leak checks.
extern int fakeLiveBuffers;
extern int fakeLiveSurfaces;
extern int fakeLiveDevices;
extern int fakeLiveTextures;

// Bytes per pixel of the fake's non-block formats (2 for the unknown).
int FakeBytesPerPixel(D3DFORMAT format);

// What the fake surfaces, textures and buffers answer alike: no other
// interface, a count of references from 1 that deletes the object at 0,
// and no private data.
template <class Interface>
class FakeResource : public Interface
{
public:
    // Must be virtual: Release deletes through this base, and the derived destructor has to run to
    // let go of what a surface or texture holds.
    virtual ~FakeResource() {}
    HRESULT WINAPI QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // A plain increment, not an atomic one, so references must be taken and dropped on one thread
    // at a time.
    ULONG WINAPI AddRef() override { return ++m_refs; }
    ULONG WINAPI Release() override
    {
        // The new count is kept in a local because m_refs is gone once the object is deleted. With
        // two references, the first Release returns 1 and the second deletes the object and still
        // returns 0 from r.
        ULONG r = --m_refs;
        // Needs an object made with new; one on the stack or inside another object must never
        // reach a count of 0.
        if (r == 0)
            delete this;
        return r;
    }
    HRESULT WINAPI SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI FreePrivateData(REFGUID) override { return D3DERR_INVALIDCALL; }
    // Reads the count without the AddRef and Release pair that a plain interface pointer would
    // need.
    ULONG Refs() const { return m_refs; }

protected:
    ULONG m_refs = 1;
};

// A surface with pixel memory. Pitch: width x bytes + 8 for pixel formats
// (to catch code that ignores the pitch), the packed block rows for DXT.
// Surfaces of default-pool textures and depth surfaces refuse LockRect, as
// on Direct3D 8; one lock at a time. Locks are recorded on the device
// ("LockRect", width, height, flags) when the surface has one. The device
// pointer is not a reference: surfaces must go before their device.
class FakeSurface : public FakeResource<IDirect3DSurface8>
{
public:
    FakeSurface(UINT width, UINT height, D3DFORMAT format, FakeDevice* device = nullptr, bool lockable = true);
    virtual ~FakeSurface();
    HRESULT WINAPI GetDevice(IDirect3DDevice8** device) override;
    HRESULT WINAPI GetContainer(REFIID, void**) override { return D3DERR_INVALIDCALL; }
    // Copies the whole description out; desc must not be null.
    HRESULT WINAPI GetDesc(D3DSURFACE_DESC* desc) override
    {
        *desc = m_desc;
        return D3D_OK;
    }
    HRESULT WINAPI LockRect(D3DLOCKED_RECT* locked, const RECT*, DWORD flags) override;
    HRESULT WINAPI UnlockRect() override;

    // The pixel at x, y of a 1..4-byte format, little-endian.
    uint32_t Pixel32(int x, int y) const;
    std::vector<BYTE> pixels;
    // Bytes from one row to the next. A 4-pixel-wide 32-bit surface has 4 x 4 + 8 = 24, so the
    // pixel at x 1, y 2 starts at byte 2 x 24 + 4 = 52. A 16-pixel-wide DXT1 surface has 4 blocks
    // of 8 bytes, 32, with no padding.
    int pitch;
    int rows;
    bool lockable;
    int locks = 0;
    D3DSURFACE_DESC m_desc;

private:
    // Null for a surface made without a device, so test it before recording through it.
    FakeDevice* m_device;
};

// A texture of FakeSurface levels (levels 0: the full chain).
class FakeTexture : public FakeResource<IDirect3DTexture8>
{
public:
    // With levels 0, an 8 x 4 texture gets 8 x 4, 4 x 2, 2 x 1 and 1 x 1: each side halves but
    // stops at 1, giving four levels.
    FakeTexture(FakeDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    virtual ~FakeTexture();
    HRESULT WINAPI GetDevice(IDirect3DDevice8** device) override;
    // Priority and level of detail are not stored: the getters answer 0 whatever was set, so a
    // value cannot be read back.
    DWORD WINAPI SetPriority(DWORD) override { return 0; }
    DWORD WINAPI GetPriority() override { return 0; }
    void WINAPI PreLoad() override {}
    D3DRESOURCETYPE WINAPI GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD WINAPI SetLOD(DWORD) override { return 0; }
    DWORD WINAPI GetLOD() override { return 0; }
    // Counts the surfaces that exist, so a texture asked for with 0 levels reports the real length
    // of its chain.
    DWORD WINAPI GetLevelCount() override { return (DWORD)levels.size(); }
    HRESULT WINAPI GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT WINAPI GetSurfaceLevel(UINT level, IDirect3DSurface8** out) override;
    HRESULT WINAPI LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT WINAPI UnlockRect(UINT level) override;
    HRESULT WINAPI AddDirtyRect(const RECT*) override { return D3D_OK; }

    // Indexed by mip level, 0 being the largest. The concrete type lets a test read pixels
    // directly, without a lock that would add to the device's log.
    std::vector<FakeSurface*> levels;
    DWORD usage;
    D3DPOOL pool;

private:
    FakeDevice* m_device;
};

// Keeps two views of the same traffic: calls is the history, while current, m_stream0 and
// m_baseVertex hold only the latest values. The setters do not compare with the old value, so a
// redundant call is logged like any other and tests can count it. Textures and buffers are bound
// without a reference, unlike the render target and depth surface.
class FakeDevice : public IDirect3DDevice8
{
public:
    FakeDevice(FakeSetup* setup, const D3DPRESENT_PARAMETERS& pp);
    virtual ~FakeDevice();

    std::vector<FakeCall> calls;
    D3DPRESENT_PARAMETERS present;
    int refs = 1;
    // Live default-pool buffers made by this device: like Direct3D 8, Reset
    // fails with D3DERR_INVALIDCALL while any exists (before consuming a
    // scripted reset result). Buffers must go before their device.
    int defaultPoolResources = 0;

    // Arguments a caller leaves out are logged as 0, so a 0 in the log can mean either the value
    // or its absence. The name is copied into a string and must not be null; tests find entries by
    // this exact spelling.
    void Record(const char* name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0)
    {
        calls.push_back(FakeCall{name, a, b, c});
    }
    int Count(const char* name) const;
    // The SetRenderState calls for one state, in order (values).
    std::vector<uint32_t> RenderStates(int state) const;
    // Empties the log only. indexedDraws and current keep their contents, so a test that isolates
    // a second frame must clear or offset indexedDraws itself.
    void ClearCalls() { calls.clear(); }

    HRESULT WINAPI QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG WINAPI AddRef() override { return ++refs; }
    ULONG WINAPI Release() override;
    HRESULT WINAPI TestCooperativeLevel() override;
    // A constant 67,108,864 bytes (64 MB), which does not shrink as textures are created.
    UINT WINAPI GetAvailableTextureMem() override { return 64u << 20; }
    HRESULT WINAPI ResourceManagerDiscardBytes(DWORD) override { return D3D_OK; }
    HRESULT WINAPI GetDirect3D(IDirect3D8** out) override;
    HRESULT WINAPI GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT WINAPI GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT WINAPI GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) override;
    // Methods that only return D3DERR_INVALIDCALL leave no entry in calls, so a test cannot tell
    // from the log that they were tried.
    HRESULT WINAPI SetCursorProperties(UINT, UINT, IDirect3DSurface8*) override { return D3DERR_INVALIDCALL; }
    void WINAPI SetCursorPosition(UINT, UINT, DWORD) override {}
    WINBOOL WINAPI ShowCursor(WINBOOL) override { return FALSE; }
    HRESULT WINAPI CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain8**) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT WINAPI Reset(D3DPRESENT_PARAMETERS* pp) override;
    HRESULT WINAPI Present(const RECT*, const RECT*, HWND, const RGNDATA*) override;
    HRESULT WINAPI GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8** out) override;
    HRESULT WINAPI GetRasterStatus(D3DRASTER_STATUS*) override { return D3DERR_INVALIDCALL; }
    void WINAPI SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override;
    // Gives back the stored ramp, which is all zero, not linear, until one is set.
    void WINAPI GetGammaRamp(D3DGAMMARAMP* ramp) override { *ramp = gamma; }
    HRESULT WINAPI CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 IDirect3DTexture8** out) override;
    HRESULT WINAPI CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                       IDirect3DVolumeTexture8**) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT WINAPI CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8**) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT WINAPI CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                      IDirect3DVertexBuffer8** out) override;
    HRESULT WINAPI CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                     IDirect3DIndexBuffer8** out) override;
    HRESULT WINAPI CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, WINBOOL, IDirect3DSurface8**) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT WINAPI CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE,
                                             IDirect3DSurface8** out) override;
    HRESULT WINAPI CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** out) override;
    HRESULT WINAPI CopyRects(IDirect3DSurface8* source, const RECT*, UINT, IDirect3DSurface8* destination,
                             const POINT*) override;
    HRESULT WINAPI UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) override;
    HRESULT WINAPI GetFrontBuffer(IDirect3DSurface8*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) override;
    HRESULT WINAPI GetRenderTarget(IDirect3DSurface8** out) override;
    HRESULT WINAPI GetDepthStencilSurface(IDirect3DSurface8** out) override;
    // Does not track whether a scene is open: nested scenes and draws outside a scene also
    // succeed, and only the order in calls shows them.
    HRESULT WINAPI BeginScene() override
    {
        Record("BeginScene");
        return D3D_OK;
    }
    HRESULT WINAPI EndScene() override
    {
        Record("EndScene");
        return D3D_OK;
    }
    HRESULT WINAPI Clear(DWORD, const D3DRECT*, DWORD flags, D3DCOLOR colour, float, DWORD) override
    {
        // Only the flags and colour are logged. The rectangles, depth and stencil values are
        // dropped and no surface memory is touched.
        Record("Clear", flags, colour);
        return D3D_OK;
    }
    HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override;
    HRESULT WINAPI GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI SetViewport(const D3DVIEWPORT8* vp) override
    {
        // Logs the size alone; the viewport's origin and depth range are not kept anywhere.
        Record("SetViewport", vp->Width, vp->Height);
        return D3D_OK;
    }
    HRESULT WINAPI GetViewport(D3DVIEWPORT8*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI SetMaterial(const D3DMATERIAL8* material) override
    {
        Record("SetMaterial");
        // Copied by value, so the caller may pass a temporary. The log entry carries no contents,
        // so an earlier material must be read from current before the next SetMaterial replaces
        // it.
        current.material = *material;
        return D3D_OK;
    }
    HRESULT WINAPI GetMaterial(D3DMATERIAL8*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI SetLight(DWORD index, const D3DLIGHT8* light) override
    {
        // Keeps the index and the light type only; position, colour and range cannot be checked
        // afterwards.
        Record("SetLight", index, light->Type);
        return D3D_OK;
    }
    HRESULT WINAPI GetLight(DWORD, D3DLIGHT8*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI LightEnable(DWORD index, WINBOOL enable) override
    {
        Record("LightEnable", index, enable);
        return D3D_OK;
    }
    HRESULT WINAPI GetLightEnable(DWORD, WINBOOL*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI SetClipPlane(DWORD, const float*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI GetClipPlane(DWORD, float*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        Record("SetRenderState", state, value);
        // The call is logged before this test, so an out-of-range state still appears in calls but
        // is not stored: 255 is the last slot kept. The unsigned cast turns a negative value into
        // a large one, so one comparison guards both ends of the array.
        if ((unsigned)state < 256)
            current.renderStates[state] = value;
        return D3D_OK;
    }
    // The state getters fail, as on a Direct3D 8 pure device, so code under test has to keep its
    // own copy of the state. Tests read current instead.
    HRESULT WINAPI GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI BeginStateBlock() override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI EndStateBlock(DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI ApplyStateBlock(DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI CaptureStateBlock(DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI DeleteStateBlock(DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI CreateStateBlock(D3DSTATEBLOCKTYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI SetClipStatus(const D3DCLIPSTATUS8*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI GetClipStatus(D3DCLIPSTATUS8*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI GetTexture(DWORD, IDirect3DBaseTexture8**) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override
    {
        Record("SetTexture", stage, (uint64_t)(uintptr_t)texture);
        if (stage < 8)
            current.textures[stage] = texture;
        return D3D_OK;
    }
    HRESULT WINAPI GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        Record("SetTextureStageState", stage, type, value);
        // Both indexes need their bound because the table is 8 by 32: stage 7 with type 31 is the
        // last slot, and anything beyond is logged but not stored.
        if (stage < 8 && (unsigned)type < 32)
            current.stageStates[stage][type] = value;
        return D3D_OK;
    }
    HRESULT WINAPI ValidateDevice(DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI GetInfo(DWORD, void*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI SetPaletteEntries(UINT, const PALETTEENTRY*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI GetPaletteEntries(UINT, PALETTEENTRY*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI SetCurrentTexturePalette(UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI GetCurrentTexturePalette(UINT*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override
    {
        // The count is in primitives, not vertices: two triangles of a list log 2. The stream in
        // use is not captured here, so it has to be found from the SetStreamSource entries before
        // the draw.
        Record("DrawPrimitive", type, start, count);
        return D3D_OK;
    }
    HRESULT WINAPI DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertices, UINT start,
                                        UINT count) override
    {
        Record("DrawIndexedPrimitive", type, start, count);
        // Captures the base vertex and stream 0 as they are now, so later binding calls do not
        // alter this entry. SetIndices with base 100, a draw, SetIndices with base 200 and another
        // draw leave entries with 100 and 200.
        indexedDraws.push_back(FakeIndexedDraw{type, minIndex, vertices, start, count, m_baseVertex, m_stream0});
        return D3D_OK;
    }
    HRESULT WINAPI DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*,
                                          UINT) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT WINAPI ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD) override
    {
        return D3DERR_INVALIDCALL;
    }
    // Always fails, so no shader handle can come from this device and SetVertexShader is left with
    // vertex format codes.
    HRESULT WINAPI CreateVertexShader(const DWORD*, const DWORD*, DWORD*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI SetVertexShader(DWORD fvf) override
    {
        Record("SetVertexShader", fvf);
        current.fvf = fvf;
        return D3D_OK;
    }
    HRESULT WINAPI GetVertexShader(DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI DeleteVertexShader(DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI SetVertexShaderConstant(DWORD, const void*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI GetVertexShaderConstant(DWORD, void*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI GetVertexShaderDeclaration(DWORD, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI GetVertexShaderFunction(DWORD, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override
    {
        Record("SetStreamSource", stream, (uint64_t)(uintptr_t)buffer, stride);
        // Only stream 0 is remembered; other streams succeed but are found in the log alone.
        if (stream == 0) {
            m_stream0 = buffer;
            current.stride0 = stride;
        }
        return D3D_OK;
    }
    HRESULT WINAPI GetStreamSource(UINT, IDirect3DVertexBuffer8**, UINT*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI SetIndices(IDirect3DIndexBuffer8* buffer, UINT base) override
    {
        // The buffer's address comes first and the base second, whereas SetStreamSource logs the
        // stream number first and the address second.
        Record("SetIndices", (uint64_t)(uintptr_t)buffer, base);
        // Held until the next SetIndices, because a Direct3D 8 indexed draw takes no base vertex
        // argument of its own.
        m_baseVertex = base;
        current.indices = buffer;
        return D3D_OK;
    }
    HRESULT WINAPI GetIndices(IDirect3DIndexBuffer8**, UINT*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI CreatePixelShader(const DWORD*, DWORD*) override { return D3DERR_INVALIDCALL; }
    // Fails for handle 0 as well, the one that selects the fixed pipeline, so code under test must
    // not depend on this call succeeding.
    HRESULT WINAPI SetPixelShader(DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI GetPixelShader(DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI DeletePixelShader(DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI SetPixelShaderConstant(DWORD, const void*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI GetPixelShaderConstant(DWORD, void*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI GetPixelShaderFunction(DWORD, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) override { return D3DERR_INVALIDCALL; }
    HRESULT WINAPI DeletePatch(UINT) override { return D3DERR_INVALIDCALL; }

    D3DGAMMARAMP gamma = {};
    // Slots 0 to 23 reach the view (2), projection (3) and texture transforms (16 to 23).
    // D3DTS_WORLD is 256, so a transform state must not be used as an index here unchecked.
    D3DMATRIX transforms[24] = {};
    // What the device holds now as the Set calls left it (zero until set;
    // Reset does not clear it). Stream 0 and the base vertex: Stream0(),
    // BaseVertex().
    struct
    {
        // Indexed by the raw D3DRENDERSTATETYPE value. A 0 may mean set to 0 or never set;
        // RenderStates tells the two apart, until ClearCalls empties the log it reads.
        DWORD renderStates[256];
        DWORD stageStates[8][32];
        // Borrowed pointers: binding does not raise a texture's Refs(), and a slot still holds the
        // old address after the texture is freed.
        IDirect3DBaseTexture8* textures[8];
        UINT stride0;
        IDirect3DIndexBuffer8* indices;
        DWORD fvf;
        D3DMATERIAL8 material;
    } current = {};
    IDirect3DVertexBuffer8* Stream0() const { return m_stream0; }
    UINT BaseVertex() const { return m_baseVertex; }
    // Every DrawIndexedPrimitive with the base vertex and stream 0 it used.
    std::vector<FakeIndexedDraw> indexedDraws;
    FakeD3D8* d3d = nullptr;
    // Set by SetRenderTarget (one reference each); null: GetRenderTarget
    // makes a filled surface and GetDepthStencilSurface a 4 x 4 one.
    IDirect3DSurface8* target = nullptr;
    IDirect3DSurface8* depth = nullptr;

private:
    void ReleaseTargets();

    FakeSetup* m_setup;
    // A draw made before any SetIndices or SetStreamSource is therefore recorded with base vertex
    // 0 and a null stream.
    UINT m_baseVertex = 0;
    IDirect3DVertexBuffer8* m_stream0 = nullptr;
};

// The fake Direct3D object the device's loader hands out next.
void InstallFakeD3D8(FakeSetup* setup);
FakeD3D8* LastFakeD3D8();
