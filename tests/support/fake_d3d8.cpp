// The recording fake Direct3D 8 object, device, buffers and surfaces.
#include "fake_d3d8.h"

#include <stdio.h>
#include <string.h>

#include "d3d8loader.h"

// Counts of the objects alive: constructors add and destructors subtract, so a reference that was
// not released shows as a count above zero.
int fakeLiveBuffers = 0;
int fakeLiveSurfaces = 0;
int fakeLiveDevices = 0;
int fakeLiveTextures = 0;

namespace {

// Byte storage with a lock that records its range and flags on the device.
// A vertex or index buffer: byte storage whose locks are recorded on the
// device under lockName.
template <class Interface, class Desc, D3DRESOURCETYPE TYPE>
class FakeBuffer : public FakeResource<Interface>
{
public:
    // Takes its storage size from the description and keeps a plain pointer to the device. The
    // destructor uses that pointer, so the device must outlive its buffers.
    FakeBuffer(FakeDevice* device, const Desc& desc, const char* lockName)
        : m_device(device), m_data(desc.Size), m_desc(desc), m_lockName(lockName)
    {
        ++fakeLiveBuffers;
        // Buffers in the default pool are counted on the device because its Reset refuses to work
        // while one is left.
        if (desc.Pool == D3DPOOL_DEFAULT)
            ++m_device->defaultPoolResources;
    }
    virtual ~FakeBuffer()
    {
        --fakeLiveBuffers;
        if (m_desc.Pool == D3DPOOL_DEFAULT)
            --m_device->defaultPoolResources;
    }
    HRESULT WINAPI GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
    DWORD WINAPI SetPriority(DWORD) override { return 0; }
    DWORD WINAPI GetPriority() override { return 0; }
    void WINAPI PreLoad() override {}
    D3DRESOURCETYPE WINAPI GetType() override { return TYPE; }
    HRESULT WINAPI Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override
    {
        // Recorded before the range check, so a refused lock appears among the calls too.
        m_device->Record(m_lockName, offset, size, flags);
        // The sum is made in 64 bits; in 32 bits an offset near the maximum would wrap round to a
        // small number and pass.
        if ((uint64_t)offset + size > m_data.size())
            return D3DERR_INVALIDCALL;
        *data = m_data.data() + offset;
        return D3D_OK;
    }
    HRESULT WINAPI Unlock() override { return D3D_OK; }
    HRESULT WINAPI GetDesc(Desc* desc) override
    {
        *desc = m_desc;
        return D3D_OK;
    }

private:
    FakeDevice* m_device;
    // Sized once in the constructor and not resized, so pointers handed out by Lock stay valid as
    // long as the buffer does.
    std::vector<BYTE> m_data;
    Desc m_desc;
    // Only the pointer is kept; the device passes string literals, which outlive every buffer.
    const char* m_lockName;
};

typedef FakeBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC, D3DRTYPE_VERTEXBUFFER> FakeVertexBuffer;
typedef FakeBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC, D3DRTYPE_INDEXBUFFER> FakeIndexBuffer;

}  // namespace

// Formats not listed count as two bytes. That includes the block formats, which have no size per
// pixel, so the surface constructor sorts them out before it calls this.
int FakeBytesPerPixel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_L8:
    case D3DFMT_A8: return 1;
    default: return 2;
    }
}

static bool IsBlockFormat(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

// Lays out the storage the way a driver could, with the pitch and number of rows depending on the
// format. The description's size is that of the storage, padding included.
FakeSurface::FakeSurface(UINT width, UINT height, D3DFORMAT format, FakeDevice* device, bool lockable)
    : lockable(lockable), m_device(device)
{
    memset(&m_desc, 0, sizeof(m_desc));
    m_desc.Format = format;
    m_desc.Type = D3DRTYPE_SURFACE;
    m_desc.Width = width;
    m_desc.Height = height;
    // A 10 x 10 DXT1 surface has 3 x 3 blocks: a pitch of 24, 3 rows and 72 bytes.
    if (IsBlockFormat(format)) {
        // Rows of 4 x 4 blocks, no padding (as drivers lay them out).
        pitch = (int)((width + 3) / 4) * (format == D3DFMT_DXT1 ? 8 : 16);
        rows = (int)(height + 3) / 4;
    } else {
        // The 8 spare bytes make the pitch differ from the width in bytes: 10 pixels of two bytes
        // give 28, not 20. Code that ignores the pitch then writes its rows in the wrong place,
        // where a test can see it.
        pitch = (int)width * FakeBytesPerPixel(format) + 8;
        rows = (int)height;
    }
    pixels.assign((size_t)pitch * rows, 0);
    m_desc.Size = (UINT)pixels.size();
    ++fakeLiveSurfaces;
}

FakeSurface::~FakeSurface() { --fakeLiveSurfaces; }

HRESULT FakeSurface::GetDevice(IDirect3DDevice8** device)
{
    if (!m_device)
        return D3DERR_INVALIDCALL;
    // As COM demands, an interface that is handed out carries a reference which the caller
    // releases.
    m_device->AddRef();
    *device = m_device;
    return D3D_OK;
}

// The rectangle is ignored: the lock gives the start of the whole surface, and the record holds
// the surface's size.
HRESULT FakeSurface::LockRect(D3DLOCKED_RECT* locked, const RECT*, DWORD flags)
{
    if (m_device)
        m_device->Record("LockRect", m_desc.Width, m_desc.Height, flags);
    // One lock at a time; a second one fails until the first is undone. The count is also what
    // lets UnlockRect refuse a call without a lock.
    if (!lockable || locks > 0)
        return D3DERR_INVALIDCALL;
    ++locks;
    locked->pBits = pixels.data();
    locked->Pitch = pitch;
    return D3D_OK;
}

HRESULT FakeSurface::UnlockRect()
{
    if (locks == 0)
        return D3DERR_INVALIDCALL;
    --locks;
    return D3D_OK;
}

// Copies the bytes of the pixel to the low end of a zeroed value, so a 16-bit pixel 0xF800 reads
// as 0x0000F800. The caller keeps x and y inside the surface.
uint32_t FakeSurface::Pixel32(int x, int y) const
{
    uint32_t v = 0;
    memcpy(&v, &pixels[(size_t)y * pitch + (size_t)x * FakeBytesPerPixel(m_desc.Format)],
           (size_t)FakeBytesPerPixel(m_desc.Format));
    return v;
}

FakeTexture::FakeTexture(FakeDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool)
    : usage(usage), pool(pool), m_device(device)
{
    // Default-pool textures cannot be locked, as on Direct3D 8.
    bool lockable = pool != D3DPOOL_DEFAULT;
    // The level count must be settled by now, since 0 would make a texture without surfaces;
    // CreateTexture turns 0 into the full chain.
    for (UINT i = 0; i < levels; ++i) {
        // A side stops at 1 while the other goes on halving: 8 x 2 gives 8 x 2, 4 x 1, 2 x 1 and 1
        // x 1.
        UINT w = width >> i ? width >> i : 1, h = height >> i ? height >> i : 1;
        FakeSurface* s = new FakeSurface(w, h, format, device, lockable);
        s->m_desc.Type = D3DRTYPE_SURFACE;
        s->m_desc.Usage = usage;
        s->m_desc.Pool = pool;
        this->levels.push_back(s);
    }
    ++fakeLiveTextures;
}

FakeTexture::~FakeTexture()
{
    // Released rather than deleted, because a caller may still hold a level it got from
    // GetSurfaceLevel.
    for (FakeSurface* s : levels)
        s->Release();
    --fakeLiveTextures;
}

HRESULT FakeTexture::GetDevice(IDirect3DDevice8** device)
{
    m_device->AddRef();
    *device = m_device;
    return D3D_OK;
}

HRESULT FakeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= levels.size())
        return D3DERR_INVALIDCALL;
    *desc = levels[level]->m_desc;
    return D3D_OK;
}

HRESULT FakeTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** out)
{
    if (level >= levels.size())
        return D3DERR_INVALIDCALL;
    levels[level]->AddRef();
    *out = levels[level];
    return D3D_OK;
}

HRESULT FakeTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (level >= levels.size())
        return D3DERR_INVALIDCALL;
    // The lock is kept per level, so two levels can be locked at the same time.
    return levels[level]->LockRect(locked, rect, flags);
}

HRESULT FakeTexture::UnlockRect(UINT level)
{
    if (level >= levels.size())
        return D3DERR_INVALIDCALL;
    return levels[level]->UnlockRect();
}

// The setup for the next fake object and the newest fake object. Neither pointer holds a reference
// or owns what it points to.
static FakeSetup* nextSetup = nullptr;
static FakeD3D8* lastFake = nullptr;

// Stands in for Direct3DCreate8 and, like it, answers a wrong SDK version with null. Without an
// installed setup it also gives null.
static IDirect3D8* WINAPI CreateFake(UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION || !nextSetup)
        return nullptr;
    lastFake = new FakeD3D8(nextSetup);
    return lastFake;
}

// The setup is kept by pointer, not copied. It must outlive the objects made from it, and a test
// can change its fields later to steer a device that already exists.
void InstallFakeD3D8(FakeSetup* setup)
{
    nextSetup = setup;
    SetDirect3DCreate8(setup ? CreateFake : nullptr);
}

FakeD3D8* LastFakeD3D8() { return lastFake; }

ULONG FakeD3D8::Release()
{
    ULONG r = --m_refs;
    if (r == 0) {
        // Cleared only if it still points here, since a newer object may have taken its place. The
        // count is held in a local because the member is gone after the delete.
        if (lastFake == this)
            lastFake = nullptr;
        delete this;
    }
    return r;
}

HRESULT FakeD3D8::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id)
{
    calls.push_back(FakeCall{"GetAdapterIdentifier", adapter, 0, 0});
    memset(id, 0, sizeof(*id));
    strcpy(id->Driver, "fake.dll");
    const FakeAdapter* table = Table(adapter);
    snprintf(id->Description, sizeof(id->Description), "%s", table ? table->description.c_str() : "Fake adapter");
    // Each half packs two 16-bit numbers, so the version reads 1.2.3.4.
    id->DriverVersion.HighPart = (1 << 16) | 2;
    id->DriverVersion.LowPart = (3 << 16) | 4;
    return D3D_OK;
}

HRESULT FakeD3D8::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    calls.push_back(FakeCall{"GetAdapterDisplayMode", adapter, 0, 0});
    // The failure switch comes before the adapter table and so works with and without one.
    if (m_setup->failDisplayMode)
        return D3DERR_INVALIDCALL;
    if (const FakeAdapter* table = Table(adapter)) {
        *mode = table->current;
        return D3D_OK;
    }
    mode->Width = 1024;
    mode->Height = 768;
    mode->RefreshRate = 60;
    mode->Format = m_setup->desktopFormat;
    return D3D_OK;
}

// The usage picks the list: depth formats first, then render targets, then textures. An adapter
// from the table brings its own depth formats only; the other two lists come from the setup for
// every adapter.
HRESULT FakeD3D8::CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE,
                                    D3DFORMAT format)
{
    calls.push_back(FakeCall{"CheckDeviceFormat", adapter, (uint64_t)adapterFormat, (uint64_t)format});
    if (adapterFormat == D3DFMT_UNKNOWN)
        return D3DERR_INVALIDCALL;
    const FakeAdapter* table = Table(adapter);
    if (table && (usage & D3DUSAGE_DEPTHSTENCIL))
        return table->depthFormats.count(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    const std::set<int>& offered = (usage & D3DUSAGE_DEPTHSTENCIL)   ? m_setup->depthFormats
                                   : (usage & D3DUSAGE_RENDERTARGET) ? m_setup->renderTargetFormats
                                                                     : m_setup->textureFormats;
    return offered.count(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Only the depth format decides; the adapter and target formats are ignored, so a mismatch between
// them cannot be played here.
HRESULT FakeD3D8::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT format)
{
    const FakeAdapter* table = Table(adapter);
    const std::set<int>& offered = table ? table->depthFormats : m_setup->depthFormats;
    return offered.count(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// All adapters share the caps of the setup except for DevCaps, which a listed adapter replaces
// with its own.
HRESULT FakeD3D8::GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS8* caps)
{
    *caps = m_setup->caps;
    if (const FakeAdapter* table = Table(adapter))
        caps->DevCaps = table->devCaps;
    return D3D_OK;
}

// Null for an ordinal past the list, and so for every ordinal when the setup lists no adapters.
// The callers then fall back to the setup's general values. The pointer goes into the setup's list
// and is good only until that list changes.
const FakeAdapter* FakeD3D8::Table(UINT a) const
{
    return a < m_setup->adapters.size() ? &m_setup->adapters[a] : nullptr;
}

UINT FakeD3D8::GetAdapterCount() { return m_setup->adapters.empty() ? 1 : (UINT)m_setup->adapters.size(); }

UINT FakeD3D8::GetAdapterModeCount(UINT adapter)
{
    const FakeAdapter* table = Table(adapter);
    return table ? (UINT)table->modes.size() : 1;
}

HRESULT FakeD3D8::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out)
{
    const FakeAdapter* table = Table(adapter);
    if (!table || mode >= table->modes.size())
        return D3DERR_INVALIDCALL;
    *out = table->modes[mode];
    return D3D_OK;
}

HRESULT FakeD3D8::CheckDeviceType(UINT adapter, D3DDEVTYPE, D3DFORMAT display, D3DFORMAT, WINBOOL)
{
    const FakeAdapter* table = Table(adapter);
    return (table && table->refusedDisplayFormats.count(display)) ? D3DERR_NOTAVAILABLE : D3D_OK;
}

HRESULT FakeD3D8::CreateDevice(UINT adapter, D3DDEVTYPE, HWND, DWORD behaviour, D3DPRESENT_PARAMETERS* pp,
                               IDirect3DDevice8** out)
{
    calls.push_back(FakeCall{"CreateDevice", adapter, behaviour, (uint64_t)pp->AutoDepthStencilFormat});
    *out = nullptr;
    // The refusal comes before the counter, so devicesCreated counts only the devices that were
    // made.
    if (FAILED(m_setup->createResult))
        return m_setup->createResult;
    ++devicesCreated;
    lastDevice = new FakeDevice(m_setup, *pp);
    // The way back for GetDirect3D. No reference is taken here, so the device does not keep the
    // Direct3D object alive.
    lastDevice->d3d = this;
    *out = lastDevice;
    return D3D_OK;
}

FakeDevice::FakeDevice(FakeSetup* setup, const D3DPRESENT_PARAMETERS& pp) : present(pp), m_setup(setup)
{
    ++fakeLiveDevices;
}

FakeDevice::~FakeDevice()
{
    ReleaseTargets();
    --fakeLiveDevices;
}

void FakeDevice::ReleaseTargets()
{
    // Copies both pointers and clears the members before releasing, so the device holds no pointer
    // to a surface that is being destroyed. Either may be null.
    IDirect3DSurface8* held[2] = {target, depth};
    target = depth = nullptr;
    for (IDirect3DSurface8* s : held)
        if (s)
            s->Release();
}

ULONG FakeDevice::Release()
{
    ULONG r = --refs;
    if (r == 0) {
        // The callback runs before the delete, while the device and its surfaces still exist, so a
        // test can look at what is alive at that moment.
        if (m_setup && m_setup->onDeviceRelease)
            m_setup->onDeviceRelease();
        // The Direct3D object may already be gone or have made another device. Its pointer is
        // cleared only if it names this one, which keeps it from dangling.
        FakeD3D8* d3d = LastFakeD3D8();
        if (d3d && d3d->lastDevice == this)
            d3d->lastDevice = nullptr;
        delete this;
    }
    return r;
}

int FakeDevice::Count(const char* name) const
{
    int n = 0;
    for (const FakeCall& c : calls)
        if (c.name == name)
            ++n;
    return n;
}

// Gives each value set for the state in call order with repeats kept, so a redundant change shows
// up as two equal entries.
std::vector<uint32_t> FakeDevice::RenderStates(int state) const
{
    std::vector<uint32_t> values;
    for (const FakeCall& c : calls)
        if (c.name == "SetRenderState" && (int)c.a == state)
            values.push_back((uint32_t)c.b);
    return values;
}

HRESULT FakeDevice::TestCooperativeLevel()
{
    Record("TestCooperativeLevel");
    return m_setup->cooperativeLevel;
}

HRESULT FakeDevice::GetDeviceCaps(D3DCAPS8* caps)
{
    *caps = m_setup->caps;
    return D3D_OK;
}

HRESULT FakeDevice::Reset(D3DPRESENT_PARAMETERS* pp)
{
    Record("Reset", pp->BackBufferWidth, pp->BackBufferHeight);
    // As on Direct3D 8, a reset fails while default-pool resources exist. It returns before the
    // list below and so uses up none of the planned results.
    if (defaultPoolResources > 0)
        return D3DERR_INVALIDCALL;
    HRESULT hr = D3D_OK;
    // Each call takes one result off the front; an empty list means success. With a failure
    // followed by D3D_OK, the first call fails and the second and later ones succeed.
    if (!m_setup->resetResults.empty()) {
        hr = m_setup->resetResults.front();
        m_setup->resetResults.erase(m_setup->resetResults.begin());
    }
    // After a failed reset the old parameters stay in force, and with them the sizes that the back
    // buffer and display mode report.
    if (SUCCEEDED(hr))
        present = *pp;
    return hr;
}

HRESULT FakeDevice::Present(const RECT*, const RECT*, HWND, const RGNDATA*)
{
    Record("Present");
    return D3D_OK;
}

// Makes a new surface on each call, owned by the caller, so what is written to one is not seen
// through the next.
HRESULT FakeDevice::GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8** out)
{
    *out = new FakeSurface(present.BackBufferWidth, present.BackBufferHeight, present.BackBufferFormat);
    return D3D_OK;
}

void FakeDevice::SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp)
{
    Record("SetGammaRamp", flags);
    gamma = *ramp;
}

HRESULT FakeDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** out)
{
    // Recorded before the failure switch, so failed attempts count as calls as well.
    Record("CreateVertexBuffer", length, usage, pool);
    *out = nullptr;
    if (m_setup->failBufferCreation)
        return D3DERR_OUTOFVIDEOMEMORY;
    D3DVERTEXBUFFER_DESC desc = {};
    desc.Format = D3DFMT_VERTEXDATA;
    desc.Type = D3DRTYPE_VERTEXBUFFER;
    desc.Usage = usage;
    desc.Pool = pool;
    desc.Size = length;
    desc.FVF = fvf;
    *out = new FakeVertexBuffer(this, desc, "LockVB");
    return D3D_OK;
}

HRESULT FakeDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** out)
{
    Record("CreateIndexBuffer", length, usage, pool);
    *out = nullptr;
    // Only 16-bit indices are offered; another format fails with the same error as a lack of
    // memory.
    if (m_setup->failBufferCreation || format != D3DFMT_INDEX16)
        return D3DERR_OUTOFVIDEOMEMORY;
    D3DINDEXBUFFER_DESC desc = {};
    desc.Format = D3DFMT_INDEX16;
    desc.Type = D3DRTYPE_INDEXBUFFER;
    desc.Usage = usage;
    desc.Pool = pool;
    desc.Size = length;
    *out = new FakeIndexBuffer(this, desc, "LockIB");
    return D3D_OK;
}

HRESULT FakeDevice::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** out)
{
    *out = nullptr;
    if (m_setup->failImageSurface)
        return D3DERR_OUTOFVIDEOMEMORY;
    *out = new FakeSurface(width, height, format, this, true);
    return D3D_OK;
}

HRESULT FakeDevice::CopyRects(IDirect3DSurface8* source, const RECT*, UINT, IDirect3DSurface8* destination,
                              const POINT*)
{
    FakeSurface* s = static_cast<FakeSurface*>(source);
    FakeSurface* d = static_cast<FakeSurface*>(destination);
    // The whole storage is copied and the rectangles and points are ignored, so both surfaces must
    // have the same number of bytes. Both must also be fake surfaces, as the casts do not check.
    if (s->pixels.size() != d->pixels.size())
        return D3DERR_INVALIDCALL;
    d->pixels = s->pixels;
    return D3D_OK;
}

// The render target is filled with renderTargetFill in its own format
// (the low bytes of the value, little-endian, per pixel).
HRESULT FakeDevice::GetRenderTarget(IDirect3DSurface8** out)
{
    // A target set through SetRenderTarget is shared with the caller. Otherwise a new filled
    // surface is made each time and belongs to the caller alone.
    if (target) {
        target->AddRef();
        *out = target;
        return D3D_OK;
    }
    D3DFORMAT format =
        m_setup->renderTargetFormat != D3DFMT_UNKNOWN ? m_setup->renderTargetFormat : present.BackBufferFormat;
    // A back buffer size of 0 gives a surface of 4 x 2, so there are pixels to read even without a
    // size.
    UINT width = present.BackBufferWidth ? present.BackBufferWidth : 4;
    UINT height = present.BackBufferHeight ? present.BackBufferHeight : 2;
    FakeSurface* s = new FakeSurface(width, height, format);
    int bytes = FakeBytesPerPixel(format);
    // Steps by the pitch, so the spare bytes at the end of each row stay 0 and a reader that takes
    // them for pixels gets wrong colours.
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            memcpy(&s->pixels[(size_t)y * s->pitch + (size_t)x * bytes], &m_setup->renderTargetFill, bytes);
    *out = s;
    return D3D_OK;
}

HRESULT FakeDevice::GetDepthStencilSurface(IDirect3DSurface8** out)
{
    if (depth) {
        depth->AddRef();
        *out = depth;
        return D3D_OK;
    }
    *out = new FakeSurface(4, 4, present.AutoDepthStencilFormat);
    return D3D_OK;
}

HRESULT FakeDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m)
{
    Record("SetTransform", state);
    // Every call is recorded, but only states below 24 have their matrix kept. The world matrices
    // start at 256, so they appear in the record alone.
    if ((int)state >= 0 && (int)state < 24)
        transforms[state] = *m;
    return D3D_OK;
}

HRESULT FakeDevice::GetDirect3D(IDirect3D8** out)
{
    if (!d3d)
        return D3DERR_INVALIDCALL;
    d3d->AddRef();
    *out = d3d;
    return D3D_OK;
}

HRESULT FakeDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p)
{
    memset(p, 0, sizeof(*p));
    p->AdapterOrdinal = 0;
    p->DeviceType = D3DDEVTYPE_HAL;
    return D3D_OK;
}

// The size follows the present parameters, but the format is that of the desktop in the setup.
HRESULT FakeDevice::GetDisplayMode(D3DDISPLAYMODE* mode)
{
    mode->Width = present.BackBufferWidth;
    mode->Height = present.BackBufferHeight;
    mode->RefreshRate = 60;
    mode->Format = m_setup->desktopFormat;
    return D3D_OK;
}

HRESULT FakeDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture8** out)
{
    Record("CreateTexture", width, height, format);
    *out = nullptr;
    if (m_setup->failTextureCreation || width == 0 || height == 0 || format == D3DFMT_UNKNOWN)
        return D3DERR_OUTOFVIDEOMEMORY;
    // Render targets are accepted in the default pool only, as on Direct3D 8.
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    // Counts the levels down to 1 x 1 by the longer side: 8 x 2 gives 4. Sizes of 0 were refused
    // above. A request for 0 levels or for more than the chain has gets the full chain.
    UINT chain = 1;
    while ((width >> chain) || (height >> chain))
        ++chain;
    if (levels == 0 || levels > chain)
        levels = chain;
    *out = new FakeTexture(this, width, height, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT FakeDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE,
                                              IDirect3DSurface8** out)
{
    Record("CreateDepthStencilSurface", width, height, format);
    *out = nullptr;
    if (m_setup->failDepthSurface)
        return D3DERR_OUTOFVIDEOMEMORY;
    *out = new FakeSurface(width, height, format, this, false);
    return D3D_OK;
}

HRESULT FakeDevice::SetRenderTarget(IDirect3DSurface8* newTarget, IDirect3DSurface8* newDepth)
{
    Record("SetRenderTarget", (uint64_t)(uintptr_t)newTarget, (uint64_t)(uintptr_t)newDepth);
    if (m_setup->failSetRenderTarget || !newTarget)
        return D3DERR_INVALIDCALL;
    // The new surfaces get their references before the old ones are dropped. If the same surface
    // is set again and the device holds the last reference, the other order would destroy it
    // before it is stored. The depth surface may be null.
    newTarget->AddRef();
    if (newDepth)
        newDepth->AddRef();
    ReleaseTargets();
    target = newTarget;
    depth = newDepth;
    return D3D_OK;
}

// Copies the storage level by level, so later reads of the destination see the source's pixels.
// Both must be fake textures with the same number of levels.
HRESULT FakeDevice::UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination)
{
    FakeTexture* s = static_cast<FakeTexture*>(source);
    FakeTexture* d = static_cast<FakeTexture*>(destination);
    if (s->levels.size() != d->levels.size())
        return D3DERR_INVALIDCALL;
    for (size_t i = 0; i < s->levels.size(); ++i)
        d->levels[i]->pixels = s->levels[i]->pixels;
    return D3D_OK;
}
