// Enumeration of adapters, modes and depth formats, and the mode checks.
#include "displaysetup.h"

#include <algorithm>

#include "d3d8loader.h"
#include "enginecore.h"
#include "logfile.h"
#include "renderdevice.h"

namespace {

// The order matters: accepted formats keep it, StoreModeInConfig takes the first one and
// ChooseDepthFormat the first of the right size. D16 is therefore preferred among the 16-bit
// formats and D24X8 among the 32-bit ones.
const int DEPTH_FORMATS[] = {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32};

// The text goes through "%s" so that a percent sign in it, for instance in a device name, is not
// read as a format. The function also serves as the log callback of CreateDirect3D8.
void LogToFile(const String& line) { LogLine("%s", line.c_str()); }

// Keeps the vector sorted and free of duplicates: adding 3 to {1, 5} gives {1, 3, 5}, and adding 3
// again changes nothing. EnumerateHal relies on this to list a mode once.
void AddFormat(std::vector<int>& formats, int f)
{
    auto at = std::lower_bound(formats.begin(), formats.end(), f);
    if (at == formats.end() || *at != f)
        formats.insert(at, f);
}

// Behaviour and depth formats are not known yet; EnumerateHal fills them in on its own copies.
DisplayModeInfo FromD3D(const D3DDISPLAYMODE& m)
{
    DisplayModeInfo mode;
    mode.width = m.Width;
    mode.height = m.Height;
    mode.refreshRate = m.RefreshRate;
    mode.format = m.Format;
    return mode;
}

// Modes below 640 x 480 are dropped; a mode met again keeps the larger rate.
void KeepModes(IDirect3D8* d3d, unsigned a, AdapterInfo& adapter)
{
    unsigned count = d3d->GetAdapterModeCount(a);
    for (unsigned i = 0; i < count; ++i) {
        D3DDISPLAYMODE m = {};
        if (FAILED(d3d->EnumAdapterModes(a, i, &m)) || m.Width < 640 || m.Height < 480)
            continue;
        // Size and format identify a mode, the rate does not. At most one entry can match, so
        // searching from the end changes only the speed, not the result.
        auto same = std::find_if(adapter.modes.rbegin(), adapter.modes.rend(), [&](const DisplayModeInfo& k) {
            return k.width == m.Width && k.height == m.Height && k.format == (int)m.Format;
        });
        if (same != adapter.modes.rend()) {
            // Rates of 60, 85 and 75 for the same size and format leave a single entry with 85.
            same->refreshRate = std::max(same->refreshRate, (unsigned)m.RefreshRate);
            continue;
        }
        adapter.modes.push_back(FromD3D(m));
        // Only formats of kept modes are collected here; a format seen solely in smaller modes
        // does not get in this way.
        AddFormat(adapter.formats, m.Format);
    }
}

String DepthNames(const std::vector<int>& depths)
{
    String names;
    for (int d : depths)
        names += String(FormatName(d)) + " ";
    return names;
}

// The findings for one display format. Entry k of the vector in EnumerateHal belongs to
// adapter.formats[k], so both must be indexed alike.
struct FormatChoice
{
    bool usable = false;
    int behaviour = 0;
    std::vector<int> depths;
};

// The pure device is considered only when the hardware transforms and lights; without that the
// answer is software, whatever the other bit says.
int BehaviourOf(const D3DCAPS8& caps)
{
    if (!(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return BEHAVIOUR_SW;
    return (caps.DevCaps & D3DDEVCAPS_PUREDEVICE) ? BEHAVIOUR_HW_PURE : BEHAVIOUR_HW;
}

// The HAL device of adapter a: its caps, the formats it runs and its modes.
DeviceInfo EnumerateHal(IDirect3D8* d3d, unsigned a, const AdapterInfo& adapter)
{
    DeviceInfo device;
    device.name = "HAL";
    d3d->GetDeviceCaps(a, D3DDEVTYPE_HAL, &device.caps);
    LogToFile(device.name + " device CAPS");
    LogToFile(DumpDeviceCaps(device.caps));

    // The formats are sorted by number, so the limit cuts off the highest ones, and modes in those
    // formats do not reach the device.
    size_t count = std::min(adapter.formats.size(), (size_t)MAX_ENUMERATED_FORMATS);
    std::vector<FormatChoice> choices(count);
    for (size_t k = 0; k < count; ++k) {
        D3DFORMAT f = (D3DFORMAT)adapter.formats[k];
        FormatChoice& c = choices[k];
        // The same format is asked for display and back buffer, and FALSE means full screen, so no
        // format conversion is involved.
        if (SUCCEEDED(d3d->CheckDeviceType(a, D3DDEVTYPE_HAL, f, f, FALSE))) {
            c.behaviour = BehaviourOf(device.caps);
            // A format without a single matching depth format is unusable, so each mode stored in
            // the device has at least one entry in depthFormats.
            c.usable = BuildDepthFormatList(d3d, a, D3DDEVTYPE_HAL, f, c.depths);
        }
    }
    LogToFile("Device supports following combinations of formats");
    for (size_t k = 0; k < count; ++k) {
        LogLine("%u", (unsigned)k);
        LogLine("\tTarget format: %s", FormatName(adapter.formats[k]));
        LogLine("\tBehaviour : %d", choices[k].behaviour);
        LogToFile("\tDepth buffer formats : " + DepthNames(choices[k].depths));
    }
    LogToFile("Bulding list of device valid video modes");
    for (const DisplayModeInfo& m : adapter.modes) {
        for (size_t k = 0; k < count; ++k) {
            if (adapter.formats[k] != m.format || !choices[k].usable)
                continue;
            // The adapter's own mode stays as it was enumerated; only the device's copy carries
            // the behaviour and the depth formats.
            DisplayModeInfo copy = m;
            copy.behaviour = choices[k].behaviour;
            copy.depthFormats = choices[k].depths;
            device.modes.push_back(copy);
        }
    }
    return device;
}

// The formats must be complete before EnumerateHal runs, because it tests the entries of
// adapter.formats and then matches the modes against them.
AdapterInfo EnumerateAdapter(IDirect3D8* d3d, unsigned a)
{
    LogLine("Adaper # %u", a);
    AdapterInfo adapter;
    adapter.ordinal = a;
    d3d->GetAdapterIdentifier(a, D3DENUM_NO_WHQL_LEVEL, &adapter.identifier);
    D3DDISPLAYMODE current = {};
    d3d->GetAdapterDisplayMode(a, &current);
    adapter.currentMode = FromD3D(current);
    // The current desktop format is included even if KeepModes finds no mode that uses it.
    AddFormat(adapter.formats, current.Format);
    LogAdapterIdentifier(adapter);

    KeepModes(d3d, a, adapter);
    LogToFile("Available video modes ( w/ maximum possible refresh rates )");
    LogDisplayModes(adapter);

    DeviceInfo hal = EnumerateHal(d3d, a, adapter);
    // A HAL device without modes is left out, and EnumerateAdapters then drops the whole adapter
    // because its device list is empty.
    if (!hal.modes.empty())
        adapter.devices.push_back(hal);
    return adapter;
}

void LogMode(const DisplayModeInfo& mode, unsigned k)
{
    LogLine("\t\t\tMode # %u", k);
    LogToFile("\t\t\t\t" + DisplayModeToText(mode));
    LogToFile(String::format("\t\t\t\tbehaviour = %d depth formats : ", mode.behaviour) +
              DepthNames(mode.depthFormats));
}

// The mode check's line: "mode W x H x FORMAT x DEPTH is supported".
void LogModeCheck(const EngineCore& cfg, const char* verdict)
{
    LogLine("mode %d x %d x %s x %s %s", cfg.vidWidth.GetInt(), cfg.vidHeight.GetInt(),
            FormatName(cfg.vidBkFormat.GetInt()), FormatName(cfg.vidDsFormat.GetInt()), verdict);
}

void SetInt(ConsoleVariable& variable, long long value) { variable.Set(String::format("%lld", value).c_str()); }

}  // namespace

// A depth format has to pass two tests: it exists as a depth surface under display format f, and
// it can be paired with a render target of f. Results are appended and the return value looks at
// the whole vector, so out should arrive empty.
bool BuildDepthFormatList(IDirect3D8* d3d, unsigned adapter, D3DDEVTYPE type, int f, std::vector<int>& out)
{
    for (int d : DEPTH_FORMATS) {
        if (SUCCEEDED(d3d->CheckDeviceFormat(adapter, type, (D3DFORMAT)f, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                             (D3DFORMAT)d)) &&
            SUCCEEDED(d3d->CheckDepthStencilMatch(adapter, type, (D3DFORMAT)f, (D3DFORMAT)f, (D3DFORMAT)d)))
            out.push_back(d);
    }
    return !out.empty();
}

// False means only that Direct3D could not be created. True with an empty list is possible;
// RunLauncher then stops because ForceFallbackMode finds nothing.
bool EnumerateAdapters(AdapterList& list)
{
    list.clear();
    IDirect3D8* d3d = CreateDirect3D8(D3D_SDK_VERSION, LogToFile);
    if (!d3d) {
        LogToFile("Cannot create d3d 8.0 object. Check dx installation");
        return false;
    }
    LogToFile("Enumeration started");
    unsigned n = d3d->GetAdapterCount();
    LogLine("Num Adapters %u", n);
    for (unsigned a = 0; a < n; ++a) {
        AdapterInfo adapter = EnumerateAdapter(d3d, a);
        // Skipping adapters makes list positions drift from ordinals, so code that holds an
        // ordinal goes through AdapterPosition.
        if (!adapter.devices.empty())
            list.push_back(adapter);
    }
    // The list holds plain copies of what was queried, so it stays usable after the interface is
    // released.
    d3d->Release();
    return true;
}

// The numbers printed here are list positions, unlike the ordinals that EnumerateAdapter logs.
void LogAdapterList(const AdapterList& list)
{
    LogToFile("");
    LogToFile("AEEnumeration returned following data");
    for (size_t i = 0; i < list.size(); ++i) {
        LogLine("\tAdapter # %u", (unsigned)i);
        for (size_t j = 0; j < list[i].devices.size(); ++j) {
            LogLine("\t\tDevice # %u", (unsigned)j);
            const std::vector<DisplayModeInfo>& modes = list[i].devices[j].modes;
            for (size_t k = 0; k < modes.size(); ++k)
                LogMode(modes[k], (unsigned)k);
        }
    }
}

// With ordinals 0 and 2 in the list, ordinal 2 gives position 1 and ordinal 1 gives -1.
int AdapterPosition(const AdapterList& list, int ordinal)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if ((int)list[i].ordinal == ordinal)
            return (int)i;
    }
    return -1;
}

// The result points into the list, so the list must outlive it and stay unchanged meanwhile.
const AdapterInfo* FindConfiguredAdapter(const AdapterList& list, const EngineCore& cfg)
{
    int at = AdapterPosition(list, cfg.vidAdapter.GetInt());
    return at < 0 ? nullptr : &list[at];
}

// Adapter, size, colour format and depth format must all match an enumerated mode. On a match cfg
// is changed too; without one it stays as it was.
bool IsConfiguredModeSupported(const AdapterList& list, EngineCore& cfg)
{
    const AdapterInfo* adapter = FindConfiguredAdapter(list, cfg);
    if (!adapter) {
        LogToFile("Invalid adapter, mode is not supported");
        return false;
    }
    for (const DeviceInfo& device : adapter->devices) {
        for (const DisplayModeInfo& m : device.modes) {
            if ((int)m.width != cfg.vidWidth.GetInt() || (int)m.height != cfg.vidHeight.GetInt() ||
                m.format != cfg.vidBkFormat.GetInt())
                continue;
            if (std::find(m.depthFormats.begin(), m.depthFormats.end(), cfg.vidDsFormat.GetInt()) ==
                m.depthFormats.end())
                continue;
            // The behaviour is taken from the enumerated device, so a value left in the
            // configuration by other hardware is replaced.
            SetInt(cfg.vidBehaviour, m.behaviour);
            SetInt(cfg.vidRefresh, 0);
            LogModeCheck(cfg, "is supported");
            return true;
        }
    }
    LogModeCheck(cfg, "is not supported");
    return false;
}

// Takes the first 640 x 480 mode with a 16-bit format in list order, which may be on another
// adapter than the configured one. If there is none, cfg is left alone.
bool ForceFallbackMode(const AdapterList& list, EngineCore& cfg)
{
    for (const AdapterInfo& adapter : list) {
        for (const DeviceInfo& device : adapter.devices) {
            for (const DisplayModeInfo& m : device.modes) {
                bool sixteen = m.format == D3DFMT_R5G6B5 || m.format == D3DFMT_X1R5G5B5 || m.format == D3DFMT_A1R5G5B5;
                if (m.width != 640 || m.height != 480 || !sixteen)
                    continue;
                // The ordinal is stored separately because a DisplayModeInfo does not say which
                // adapter it belongs to.
                SetInt(cfg.vidAdapter, adapter.ordinal);
                StoreModeInConfig(m, cfg);
                // The configured rate belonged to another mode; the adapter
                // default always fits.
                SetInt(cfg.vidRefresh, 0);
                LogToFile("640x480x16 mode is forced");
                return true;
            }
        }
    }
    LogToFile("Cannot find any suitable 640x480 videomode!");
    return false;
}

// Leaves adapter, refresh rate and vsync to the caller. The first depth format is taken even if
// its size differs from the colour format's; ChooseDepthFormat is the one that compares sizes.
void StoreModeInConfig(const DisplayModeInfo& mode, EngineCore& cfg)
{
    SetInt(cfg.vidHeight, mode.height);
    SetInt(cfg.vidWidth, mode.width);
    SetInt(cfg.vidBkFormat, mode.format);
    SetInt(cfg.vidBehaviour, mode.behaviour);
    SetInt(cfg.vidDsFormat, mode.depthFormats.empty() ? 0 : mode.depthFormats.front());
}

// R8G8B8 counts as 32 so that it pairs with the deeper depth formats; a format not named here
// counts as 16.
int DisplayFormatBits(int format)
{
    return (format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) ? 32 : 16;
}

// Counts the whole depth-stencil pixel, so D24S8 is 32 and D15S1 is 16.
int DepthFormatBits(int format)
{
    return (format == D3DFMT_D32 || format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D24X4S4) ? 32
                                                                                                                  : 16;
}

// For X8R8G8B8 with D16 and D24S8 the wanted size is 32: D16 is passed over and D24S8 returned.
// With D16 alone nothing fits, so the first entry, D16, is used; an empty list gives 0.
int ChooseDepthFormat(const DisplayModeInfo& mode)
{
    int bits = DisplayFormatBits(mode.format);
    for (int d : mode.depthFormats) {
        if (DepthFormatBits(d) == bits)
            return d;
    }
    return mode.depthFormats.empty() ? 0 : mode.depthFormats.front();
}

// The refresh rate is left out. The format name keeps apart modes of equal size and depth, such as
// the two 16-bit formats R5G6B5 and X1R5G5B5.
String ModeListText(const DisplayModeInfo& mode)
{
    return String::format("%u x %u x %d [%s]", mode.width, mode.height, DisplayFormatBits(mode.format),
                          FormatName(mode.format));
}
