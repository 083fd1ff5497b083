// The render device: lifetime, device creation, reset protocol, frame
// operations, viewport, lights, virtual screen, statistics and gamma.
#include "d3d8device.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "d3d8loader.h"
#include "enginecore.h"
#include "formatbuffer.h"
#include "renderutil.h"
#include "stringkvx.h"

// The flag of SetGammaRamp that skips calibration (d3d8.h of MinGW-w64 lacks it).
const DWORD GAMMA_NO_CALIBRATION = 0;

// SetViewport, SetLight and SetMaterial copy these records into the Direct3D structures with
// memcpy, so size and field offsets must agree; a changed field order or type has to stop the
// build here.
static_assert(sizeof(Viewport) == sizeof(D3DVIEWPORT8), "Viewport must match D3DVIEWPORT8");
static_assert(offsetof(Viewport, minZ) == offsetof(D3DVIEWPORT8, MinZ), "Viewport.minZ");
static_assert(sizeof(LightRecord) == sizeof(D3DLIGHT8), "LightRecord must match D3DLIGHT8");
static_assert(offsetof(LightRecord, position) == offsetof(D3DLIGHT8, Position), "LightRecord.position");
static_assert(offsetof(LightRecord, phi) == offsetof(D3DLIGHT8, Phi), "LightRecord.phi");
static_assert(sizeof(MaterialRecord) == sizeof(D3DMATERIAL8), "MaterialRecord must match D3DMATERIAL8");
static_assert(offsetof(MaterialRecord, power) == offsetof(D3DMATERIAL8, Power), "MaterialRecord.power");
static_assert(sizeof(Matrix4) == sizeof(D3DMATRIX), "Matrix4 must match D3DMATRIX");

// The new object holds neither a Direct3D object nor a device: Init must succeed before
// CreateDevice can.
RenderDevice* CreateRenderDevice() { return new D3D8Device(); }

// The starting back buffer size equals the virtual screen, so VirtualToScreen changes nothing
// until a real size has been read. The bool given to each buffer manager selects index buffers
// (true) or vertex buffers (false).
D3D8Device::D3D8Device()
    : m_log(nullptr), m_cfg(nullptr), m_d3d(nullptr), m_device(nullptr), m_backFormat(D3DFMT_UNKNOWN),
      m_depthFormat(D3DFMT_UNKNOWN), m_backWidth(1024), m_backHeight(768), m_cfgBackFormat(0), m_cfgDepthFormat(0),
      m_stencil(false), m_maxLights(0), m_inScene(false), m_active(false), m_lastResult(0), m_deviceReleased(false),
      m_primitives(0), m_modelviewTop(0), m_inverseStale(true), m_deferredPop(true), m_projectionTop(0),
      m_vertexBuffers(false), m_indexBuffers(true)
{
    memset(&m_present, 0, sizeof(m_present));
    memset(&m_caps, 0, sizeof(m_caps));
    memset(&m_desktop, 0, sizeof(m_desktop));
    for (int i = 0; i < CHOSEN_FORMAT_COUNT; ++i)
        m_formats[i] = D3DFMT_UNKNOWN;
    memset(m_capFlags, 0, sizeof(m_capFlags));
    memset(&m_viewport, 0, sizeof(m_viewport));
    memset(&m_material, 0, sizeof(m_material));
    memset(&m_lockStats, 0, sizeof(m_lockStats));
    BuildGammaRamp(0.5f, 0.5f, 0.5f, m_gamma);
    m_cache.Construct();
    memset(m_stateStack, 0, sizeof(m_stateStack));
    memset(m_stateTop, 0, sizeof(m_stateTop));
    for (int i = 0; i < STACK_DEPTH; ++i)
        m_modelview[i] = m_projection[i] = MatrixIdentity();
    m_inverse = MatrixIdentity();
    m_formatName[0] = 0;
    m_errorName[0] = 0;
    memset(m_loggedOnce, 0, sizeof(m_loggedOnce));
}

// Everything created from the device goes first, then the device, then the Direct3D object that
// made it. The gamma call needs a live device, so it comes just before the release; it sends the
// same ramp values the constructor built.
D3D8Device::~D3D8Device()
{
    RenderToTexEnd();
    ReleaseRenderTargetDepth();
    ReleaseAllMeshes();
    m_texMan.Clear();
    m_indexBuffers.Clear();
    m_vertexBuffers.Clear();
    if (m_device) {
        SetGamma(0.5f, 0.5f, 0.5f);
        m_device->Release();
        m_device = nullptr;
    }
    if (m_d3d) {
        m_d3d->Release();
        m_d3d = nullptr;
    }
}

void D3D8Device::Log(const char* text)
{
    if (m_log)
        m_log(String(text));
}

void D3D8Device::LogF(const char* format, ...)
{
    FormatBuffer line;
    va_list args;
    va_start(args, format);
    // When formatting fails the line is dropped rather than logged half done.
    bool formatted = line.Format(format, args);
    va_end(args);
    if (formatted)
        Log(line.Text());
}

// True once per slot for the life of the object; a slot outside the table gives false, so LogOnce
// stays silent for it.
bool D3D8Device::FirstTime(LogSlot slot)
{
    if (slot < 0 || slot >= LOG_SLOT_COUNT || m_loggedOnce[slot])
        return false;
    m_loggedOnce[slot] = 1;
    return true;
}

void D3D8Device::LogOnce(LogSlot slot, const char* text)
{
    if (FirstTime(slot))
        Log(text);
}

// Without a configuration every value reads as 0, which means adapter 0 and windowed mode. The
// variables are read anew on each call, so a changed setting counts from the next use.
int D3D8Device::CfgInt(int which) const
{
    if (!m_cfg)
        return 0;
    switch (which) {
    case CFG_ADAPTER: return m_cfg->vidAdapter.GetInt();
    case CFG_WIDTH: return m_cfg->vidWidth.GetInt();
    case CFG_HEIGHT: return m_cfg->vidHeight.GetInt();
    case CFG_REFRESH: return m_cfg->vidRefresh.GetInt();
    case CFG_BACK_FORMAT: return m_cfg->vidBkFormat.GetInt();
    case CFG_DEPTH_FORMAT: return m_cfg->vidDsFormat.GetInt();
    case CFG_BEHAVIOUR: return m_cfg->vidBehaviour.GetInt();
    case CFG_VSYNC: return m_cfg->vidVSync.GetInt();
    case CFG_FULL_SCREEN: return m_cfg->vidFullScreen.GetInt();
    case CFG_COMPRESSED: return m_cfg->vidCompressedTextures.GetInt();
    case CFG_MAX_LIGHTS: return m_cfg->vidMaxLights.GetInt();
    default: return 0;
    }
}

bool D3D8Device::Init(LogCallback log, EngineCore* cfg)
{
    m_log = log;
    m_cfg = cfg;
    if (cfg)
        coreServices = &cfg->m_services;
    // A second Init replaces the log and the configuration but keeps the existing Direct3D object,
    // because a live device may depend on it.
    if (m_d3d)
        return true;
    m_d3d = CreateDirect3D8(D3D_SDK_VERSION, log);
    return m_d3d != nullptr;
}

// The lost step, before every reset attempt and before the device is
// replaced: the lost callbacks run once per loss (the released flag keeps a
// retry from calling them again), but the default-pool buffers are released
// before every attempt, because Direct3D refuses Reset while any exists and
// buffers may have been created since a failed attempt. all: the device is
// going away, so managed buffers go too.
void D3D8Device::LoseResources(bool all)
{
    // The lost callbacks run first, while the textures and buffers still exist. The flag stays set
    // until RestoreResources succeeds in running, so a failed reset followed by another attempt
    // skips this block but repeats the releases below.
    if (!m_deviceReleased) {
        for (DeviceCallback callback : m_lostCallbacks)
            callback();
        m_deviceReleased = true;
    }
    // Direct3D holds a reference on whatever is bound, so the bindings go before the textures and
    // buffers are released; otherwise a bound default-pool resource would survive and make Reset
    // fail.
    m_cache.UnbindResources(m_device);
    TexturesLost();
    m_indexBuffers.OnLost(m_device, &m_cache, all);
    m_vertexBuffers.OnLost(m_device, &m_cache, all);
}

// The restore step, after a successful reset or creation: recreates the
// released buffers, runs the restore callbacks and clears the flag.
void D3D8Device::RestoreResources()
{
    // On the very first creation nothing has been lost, so there is nothing to restore and the
    // callbacks do not run.
    if (!m_deviceReleased)
        return;
    TexturesRestore();
    m_vertexBuffers.Restore(m_device, m_log);
    m_indexBuffers.Restore(m_device, m_log);
    // The callbacks come after the textures and buffers, so they can already use the restored
    // ones.
    for (DeviceCallback callback : m_restoreCallbacks)
        callback();
    m_deviceReleased = false;
}

// Releases the current device before a new one is created: its buffers are
// recreated on the new one.
void D3D8Device::ReleaseDevice()
{
    if (!m_device)
        return;
    LoseResources(true);
    m_device->Release();
    m_device = nullptr;
}

// Prepares the part of the presentation parameters that later mode changes keep, then lets SetMode
// fill in size, formats and window and create the device. Needs the Direct3D object from Init.
bool D3D8Device::CreateDevice()
{
    if (!m_d3d) {
        Log("ERROR: Device: no Direct3D object (Init failed or was not called)");
        return false;
    }
    UINT adapter = (UINT)CfgInt(CFG_ADAPTER);
    m_lastResult = m_d3d->GetAdapterDisplayMode(adapter, &m_desktop);
    if (FAILED(m_lastResult)) {
        Log("ERROR: Device: cannot get adapter display mode");
        return false;
    }
    m_cfgBackFormat = CfgInt(CFG_BACK_FORMAT);
    m_cfgDepthFormat = CfgInt(CFG_DEPTH_FORMAT);
    bool fullScreen = CfgInt(CFG_FULL_SCREEN) != 0;
    // In full screen the display switches to the configured format, so texture formats are checked
    // against that one; a window has to live with the desktop's format.
    D3DFORMAT adapterFormat = fullScreen ? (D3DFORMAT)m_cfgBackFormat : m_desktop.Format;
    if (!ChooseFormats(adapterFormat)) {
        Log("ERROR: Device: cannot find texture format");
        return false;
    }
    // Comes after the format checks, so a failure above leaves the old device in place. From here
    // m_device is null, which makes SetMode create a device instead of resetting one.
    ReleaseDevice();
    memset(&m_present, 0, sizeof(m_present));
    m_present.BackBufferCount = 2;
    m_present.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_present.EnableAutoDepthStencil = TRUE;
    // Direct3D 8 accepts only the default interval for a window, so the vsync setting counts in
    // full screen alone.
    if (fullScreen)
        m_present.FullScreen_PresentationInterval =
            CfgInt(CFG_VSYNC) == 0 ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_DEFAULT;
    else
        m_present.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    HWND window = m_cfg ? (HWND)m_cfg->m_mainWnd : nullptr;
    return SetMode(window, CfgInt(CFG_WIDTH), CfgInt(CFG_HEIGHT), fullScreen, CfgInt(CFG_REFRESH));
}

void D3D8Device::LogDriver()
{
    D3DADAPTER_IDENTIFIER8 id;
    memset(&id, 0, sizeof(id));
    if (FAILED(m_d3d->GetAdapterIdentifier((UINT)CfgInt(CFG_ADAPTER), D3DENUM_NO_WHQL_LEVEL, &id)))
        return;
    // The strings come from the driver; the forced terminator keeps the %s output below inside the
    // arrays.
    id.Driver[sizeof(id.Driver) - 1] = 0;
    id.Description[sizeof(id.Description) - 1] = 0;
    LogF("Driver: %s", id.Driver);
    LogF("Description: %s", id.Description);
    Log("Driver version info:");
    // The version is four 16-bit parts packed in 64 bits: a HighPart of 0x0004000E logs Product 4
    // and Version 14.
    LogF("  Product: %u", (unsigned)HIWORD(id.DriverVersion.HighPart));
    LogF("  Version: %u", (unsigned)LOWORD(id.DriverVersion.HighPart));
    LogF("  SubVersion: %u", (unsigned)HIWORD(id.DriverVersion.LowPart));
    LogF("  Build: %u", (unsigned)LOWORD(id.DriverVersion.LowPart));
}

bool D3D8Device::CreateNewDevice()
{
    LogDriver();
    HWND focus = m_cfg ? (HWND)m_cfg->m_mainWnd : m_present.hDeviceWindow;
    IDirect3DDevice8* device = nullptr;
    m_lastResult = m_d3d->CreateDevice((UINT)CfgInt(CFG_ADAPTER), D3DDEVTYPE_HAL, focus, (DWORD)CfgInt(CFG_BEHAVIOUR),
                                       &m_present, &device);
    if (FAILED(m_lastResult) || !device) {
        // A success code without a device is turned into an error, so that GetLastErrorName
        // returns a name and not null for the %s below.
        if (SUCCEEDED(m_lastResult))
            m_lastResult = D3DERR_NOTAVAILABLE;
        LogF("error creating device: %s", GetLastErrorName());
        return false;
    }
    m_device = device;
    m_lastResult = m_device->GetDeviceCaps(&m_caps);
    // m_device and the caps are set by now, since restoring creates resources on the new device
    // and a restore callback may ask for its limits. The new device starts with Direct3D's default
    // states, so the state cache has to be applied again afterwards.
    RestoreResources();
    ApplyStateCache();
    return true;
}

// Reads back what Direct3D really gave, which SetMode's request does not tell. Needs a live
// device; when a surface cannot be queried, the earlier format and size stay.
void D3D8Device::ReadDeviceDescription()
{
    m_lastResult = m_device->GetDeviceCaps(&m_caps);
    IDirect3DSurface8* surface = nullptr;
    if (SUCCEEDED(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface)) && surface) {
        D3DSURFACE_DESC desc;
        if (SUCCEEDED(surface->GetDesc(&desc))) {
            m_backFormat = desc.Format;
            m_backWidth = desc.Width;
            m_backHeight = desc.Height;
        }
        // GetBackBuffer and GetDepthStencilSurface each add a reference. One left behind would
        // make the next Reset fail.
        surface->Release();
    }
    surface = nullptr;
    if (SUCCEEDED(m_device->GetDepthStencilSurface(&surface)) && surface) {
        D3DSURFACE_DESC desc;
        if (SUCCEEDED(surface->GetDesc(&desc)))
            m_depthFormat = desc.Format;
        surface->Release();
    }
    m_stencil = m_depthFormat == D3DFMT_D15S1 || m_depthFormat == D3DFMT_D24S8 || m_depthFormat == D3DFMT_D24X4S4;
    const DWORD both = D3DTEXOPCAPS_LERP | D3DTEXOPCAPS_MULTIPLYADD;
    // The flag needs both operations: a device that has only LERP or only MULTIPLYADD gets 0.
    m_capFlags[0] = (m_caps.TextureOpCaps & both) == both ? 1 : 0;
}

void D3D8Device::LogCreationReport()
{
    // The labels follow the order of ChosenFormat; a new format needs its label at the same index.
    static const char* const labels[CHOSEN_FORMAT_COUNT] = {
        "Rgba textures format: ",       "Rgba no c. textures format: ", "RgbA textures format: ",
        "RgbA no c. textures format: ", "Rt textures format: ",         "Rt depth format: ",
    };
    Log("Creating or resetting the device");
    LogF("Back buffer format: %s", FormatName(m_backFormat));
    LogF("Depth/stencil buffer format: %s", FormatName(m_depthFormat));
    LogF("Stenciling: %s", m_stencil ? "on" : "off");
    for (int i = 0; i < CHOSEN_FORMAT_COUNT; ++i)
        LogF("%s%s", labels[i], FormatName(m_formats[i]));
}

// Fills in m_present, then creates the device or resets the existing one. The new values stay in
// m_present when the reset fails, so a later reset from CheckDevice tries this mode again.
bool D3D8Device::SetMode(HWND__* window, int width, int height, bool fullScreen, int refresh)
{
    if (!m_d3d)
        return false;
    m_present.hDeviceWindow = (HWND)window;
    m_present.BackBufferWidth = (UINT)width;
    m_present.BackBufferHeight = (UINT)height;
    // Direct3D requires a refresh rate of 0 for a window.
    m_present.FullScreen_RefreshRateInHz = fullScreen ? (UINT)refresh : 0;
    if (fullScreen) {
        m_present.Windowed = FALSE;
        m_present.BackBufferFormat = (D3DFORMAT)CfgInt(CFG_BACK_FORMAT);
        m_present.AutoDepthStencilFormat = (D3DFORMAT)CfgInt(CFG_DEPTH_FORMAT);
    } else {
        m_present.Windowed = TRUE;
        m_present.BackBufferFormat = m_desktop.Format;
        D3DFORMAT depth = D3DFMT_UNKNOWN;
        // The second, longer search runs only when the first finds no format; if both fail, the
        // device is not touched.
        if (!DepthSearch(3, m_desktop.Format, 16, &depth) && !DepthSearch(6, m_desktop.Format, 16, &depth))
            return false;
        m_present.AutoDepthStencilFormat = depth;
    }
    if (!m_device) {
        if (!CreateNewDevice())
            return false;
    } else if (!RunResetProtocol()) {
        // GetLastErrorName gives null when the last result is no error, hence the substitute text
        // for %s.
        LogF("Reset or CreateDevice error: %s", GetLastErrorName() ? GetLastErrorName() : "unknown");
        return false;
    }
    ReadDeviceDescription();
    // Creation and reset put Direct3D's own viewport in place; setting the full area here keeps
    // m_viewport in step with the device.
    Viewport full = {0, 0, (uint32_t)width, (uint32_t)height, 0.0f, 1.0f};
    SetViewport(&full);
    LogCreationReport();
    return true;
}

// Release, Reset, restore, in that order. After a failed Reset the resources stay released and
// m_deviceReleased stays set, so the next attempt can simply start over.
bool D3D8Device::RunResetProtocol()
{
    if (!m_device)
        return false;
    LoseResources(false);
    m_lastResult = m_device->Reset(&m_present);
    if (FAILED(m_lastResult)) {
        LogF("d3d device reset failed: %s", HResultName(m_lastResult));
        return false;
    }
    Log("Device reset ok");
    // Reset clears the device's stream sources, so the record of what was sent is cleared too,
    // before the buffers are recreated.
    for (int s = 0; s < STREAM_COUNT; ++s) {
        m_cache.streamSent[s] = nullptr;
        m_cache.strideSent[s] = 0;
    }
    RestoreResources();
    ApplyStateCache();
    return true;
}

// True means the device can be used now. A device that is lost but cannot be reset yet gives
// false, and the caller has to ask again later; once Direct3D reports DEVICENOTRESET, the reset
// runs within this call.
bool D3D8Device::CheckDevice()
{
    if (!m_device)
        return false;
    m_lastResult = m_device->TestCooperativeLevel();
    if (SUCCEEDED(m_lastResult))
        return true;
    if (m_lastResult == D3DERR_DEVICENOTRESET)
        return RunResetProtocol();
    return false;
}

void D3D8Device::SetActive(bool active) { m_active = active; }

bool D3D8Device::BeginScene()
{
    if (!m_device)
        return m_inScene = false;
    m_lastResult = m_device->BeginScene();
    m_inScene = SUCCEEDED(m_lastResult);
    return m_inScene;
}

bool D3D8Device::EndScene()
{
    if (!m_device)
        return false;
    m_lastResult = m_device->EndScene();
    // The flag is the reverse of the result: after a failed EndScene, IsInScene reports true.
    m_inScene = FAILED(m_lastResult);
    return SUCCEEDED(m_lastResult);
}

bool D3D8Device::IsInScene() { return m_inScene; }

bool D3D8Device::Present()
{
    if (!m_device)
        return false;
    m_lastResult = m_device->Present(nullptr, nullptr, nullptr, nullptr);
    return SUCCEEDED(m_lastResult);
}

int32_t D3D8Device::Clear(unsigned flags, uint32_t colour)
{
    if (!m_device)
        return D3DERR_INVALIDCALL;
    // No rectangles means the whole viewport. Depth is cleared to 1.0, the far end, and stencil to
    // 0; flags go to Direct3D unchanged.
    m_lastResult = m_device->Clear(0, nullptr, flags, colour, 1.0f, 0);
    return m_lastResult;
}

Viewport* D3D8Device::GetViewport(Viewport* out)
{
    if (out)
        *out = m_viewport;
    return out;
}

bool D3D8Device::SetViewport(const Viewport* viewport)
{
    if (!viewport)
        return false;
    // Stored before the device is asked, so GetViewport returns the last requested viewport even
    // when there is no device or Direct3D refuses it.
    m_viewport = *viewport;
    if (!m_device)
        return false;
    D3DVIEWPORT8 vp;
    memcpy(&vp, viewport, sizeof(vp));
    m_lastResult = m_device->SetViewport(&vp);
    return SUCCEEDED(m_lastResult);
}

// Ignores null and a callback already in the list, so registering twice still gives one call per
// loss or restore. Callbacks run in the order they were added.
static void AddOnce(std::vector<DeviceCallback>& list, DeviceCallback callback)
{
    if (!callback)
        return;
    for (DeviceCallback existing : list)
        if (existing == callback)
            return;
    list.push_back(callback);
}

void D3D8Device::AddLostCallback(DeviceCallback callback) { AddOnce(m_lostCallbacks, callback); }

void D3D8Device::AddRestoreCallback(DeviceCallback callback) { AddOnce(m_restoreCallbacks, callback); }

void D3D8Device::SetGamma(float gamma, float brightness, float contrast)
{
    BuildGammaRamp(gamma, brightness, contrast, m_gamma);
    if (!m_device)
        return;
    D3DGAMMARAMP ramp;
    // All three channels get the same curve, so gamma changes brightness but adds no tint.
    memcpy(ramp.red, m_gamma, sizeof(ramp.red));
    memcpy(ramp.green, m_gamma, sizeof(ramp.green));
    memcpy(ramp.blue, m_gamma, sizeof(ramp.blue));
    m_device->SetGammaRamp(GAMMA_NO_CALIBRATION, &ramp);
}

bool D3D8Device::HasStencil() { return m_stencil; }

// Zero until a device's caps have been read.
float D3D8Device::GetMaxPointSize() { return m_caps.MaxPointSize; }

bool D3D8Device::DrawIndexedPrimitive(int type, int minIndex, int numVertices, int startIndex, int primCount)
{
    if (!m_device || primCount < 1 || type < PRIM_POINTLIST || type > PRIM_TRIANGLEFAN)
        return false;
    // State setters leave their values pending in the cache; without this flush the draw would use
    // whatever the device held before.
    FlushStates();
    // Direct3D numbers its primitive types from 1, hence the added one: type 3 becomes 4,
    // D3DPT_TRIANGLELIST.
    m_lastResult = m_device->DrawIndexedPrimitive((D3DPRIMITIVETYPE)(type + 1), (UINT)minIndex, (UINT)numVertices,
                                                  (UINT)startIndex, (UINT)primCount);
    // Counts primitives submitted, including those of a call that Direct3D rejects.
    m_primitives += primCount;
    return SUCCEEDED(m_lastResult);
}

bool D3D8Device::DrawPrimitive(int type, int startVertex, int primCount)
{
    if (!m_device || primCount <= 0 || type < PRIM_POINTLIST || type > PRIM_TRIANGLEFAN)
        return false;
    FlushStates();
    m_lastResult = m_device->DrawPrimitive((D3DPRIMITIVETYPE)(type + 1), (UINT)startVertex, (UINT)primCount);
    m_primitives += primCount;
    return SUCCEEDED(m_lastResult);
}

void D3D8Device::FlushStates()
{
    if (m_device)
        m_cache.Flush(m_device, &m_lastResult);
}

int D3D8Device::GetMaxLights() { return m_maxLights; }

int32_t D3D8Device::LightEnable(int index, int enable)
{
    // A negative index would turn into a huge DWORD in the cast below.
    if (!m_device || index < 0)
        return D3DERR_INVALIDCALL;
    m_lastResult = m_device->LightEnable((DWORD)index, enable);
    return m_lastResult;
}

int32_t D3D8Device::SetLight(int index, const LightRecord* light)
{
    if (!m_device || !light || index < 0)
        return D3DERR_INVALIDCALL;
    // Maps light types 0, 1 and 2 to Direct3D's point, spot and directional. The memcpy below
    // carries the unmapped number across, so Type must be overwritten after it.
    static const D3DLIGHTTYPE types[3] = {D3DLIGHT_POINT, D3DLIGHT_SPOT, D3DLIGHT_DIRECTIONAL};
    if (light->type < 0 || light->type > 2)
        return D3DERR_INVALIDCALL;
    D3DLIGHT8 l;
    memcpy(&l, light, sizeof(l));
    l.Type = types[light->type];
    m_lastResult = m_device->SetLight((DWORD)index, &l);
    return m_lastResult;
}

int32_t D3D8Device::SetMaterial(const MaterialRecord* material)
{
    if (!m_device || !material)
        return D3DERR_INVALIDCALL;
    D3DMATERIAL8 m;
    memcpy(&m, material, sizeof(m));
    m_lastResult = m_device->SetMaterial(&m);
    // Only an accepted material is remembered, so m_material matches what the device holds.
    if (SUCCEEDED(m_lastResult))
        m_material = *material;
    return m_lastResult;
}

// Scales a point in place from the 1024 by 768 virtual screen to back buffer pixels: with a 1280
// by 960 buffer, (512, 384) becomes (640, 480).
void D3D8Device::VirtualToScreen(float* x, float* y)
{
    *x = (float)m_backWidth * *x / 1024.0f;
    *y = (float)m_backHeight * *y / 768.0f;
}

// The inverse of VirtualToScreen: (640, 480) on a 1280 by 960 buffer gives (512, 384). A size of
// zero is replaced by the virtual one, which avoids a division by zero and leaves the value
// unchanged.
void D3D8Device::ScreenToVirtual(float* x, float* y)
{
    *x = *x * 1024.0f / (float)(m_backWidth ? m_backWidth : 1024);
    *y = *y * 768.0f / (float)(m_backHeight ? m_backHeight : 768);
}

// The text lives in a member buffer that the next call overwrites. bits may be null; a format
// outside the two groups gives 0.
const char* D3D8Device::GetBackBufferFormatName(int* bits)
{
    snprintf(m_formatName, sizeof(m_formatName), "%s", FormatName(m_backFormat));
    if (bits) {
        switch (m_backFormat) {
        case D3DFMT_R8G8B8:
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: *bits = 32; break;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4: *bits = 16; break;
        default: *bits = 0;
        }
    }
    return m_formatName;
}

// Null when the last stored result was no error, so callers must check before printing. Later
// device calls overwrite that result, so ask right after the failure.
const char* D3D8Device::GetLastErrorName()
{
    if (m_lastResult >= 0)
        return nullptr;
    snprintf(m_errorName, sizeof(m_errorName), "%s", HResultName(m_lastResult));
    return m_errorName;
}

void D3D8Device::ResetStats()
{
    m_primitives = 0;
    memset(&m_lockStats, 0, sizeof(m_lockStats));
}

int D3D8Device::GetPrimitiveCount() { return m_primitives; }

// Each pointer may be null when the caller does not want that count. The counts run from the last
// ResetStats.
void D3D8Device::GetLockStats(int* vbLocks, int* ibLocks, int* vbDiscards)
{
    if (vbLocks)
        *vbLocks = m_lockStats.vbLocks;
    if (ibLocks)
        *ibLocks = m_lockStats.ibLocks;
    if (vbDiscards)
        *vbDiscards = m_lockStats.vbDiscards;
}

bool D3D8Device::GetCapFlag(int index)
{
    // The flags are single bytes, so sizeof is also their number: indices 0 to 3 are valid and
    // others give false.
    if (index < 0 || index >= (int)sizeof(m_capFlags))
        return false;
    return m_capFlags[index] != 0;
}
