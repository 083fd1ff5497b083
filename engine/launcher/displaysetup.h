// What the launcher learns of the display hardware before the window and the
// render device exist: the adapters with their HAL device, the display modes
// each can run and the depth formats that go with each display format, and
// the checks that settle the configured mode (or a 640 x 480 16-bit
// fallback) in the engine's video variables.
//
// Everything here is written to the process log (LogLine). The list lives
// only while the launcher runs.
#pragma once

#include <d3d8.h>

#include <vector>

#include "stringkvx.h"

class EngineCore;

// Behaviour flags of device creation for a mode's format.
enum
{
    BEHAVIOUR_HW_PURE = 80,  // hardware vertex processing, pure device
    BEHAVIOUR_HW = 64,       // hardware vertex processing
    BEHAVIOUR_SW = 32,       // software vertex processing
};

// Formats of one adapter that take part in the device checks.
enum
{
    MAX_ENUMERATED_FORMATS = 20
};

struct DisplayModeInfo
{
    unsigned width = 0;
    unsigned height = 0;
    unsigned refreshRate = 0;
    int format = 0;
    int behaviour = 0;
    std::vector<int> depthFormats;
};

struct DeviceInfo
{
    D3DCAPS8 caps = {};
    std::vector<DisplayModeInfo> modes;
    String name;
};

struct AdapterInfo
{
    D3DADAPTER_IDENTIFIER8 identifier = {};
    DisplayModeInfo currentMode;
    std::vector<DisplayModeInfo> modes;
    std::vector<int> formats;  // ascending, no repeats
    std::vector<DeviceInfo> devices;
    // The Direct3D adapter number; differs from the position in the list
    // once an earlier adapter was left out. vidAdapter holds this number.
    unsigned ordinal = 0;
};

typedef std::vector<AdapterInfo> AdapterList;

// Fills list (emptied first) with every adapter that has a HAL device with at
// least one mode; false only when no Direct3D object could be created.
bool EnumerateAdapters(AdapterList& list);
// Appends to out the depth formats usable with display format f; true when
// out is not empty afterwards.
bool BuildDepthFormatList(IDirect3D8* d3d, unsigned adapter, D3DDEVTYPE type, int f, std::vector<int>& out);
// The report written after a successful enumeration.
void LogAdapterList(const AdapterList& list);

// The adapter whose Direct3D number is vidAdapter, or null.
const AdapterInfo* FindConfiguredAdapter(const AdapterList& list, const EngineCore& cfg);
// Position of the adapter with Direct3D number ordinal, or -1.
int AdapterPosition(const AdapterList& list, int ordinal);
// true when the configured mode with its depth format exists; sets
// vidBehaviour and vidRefresh (0) from it.
bool IsConfiguredModeSupported(const AdapterList& list, EngineCore& cfg);
// Settles on the first 640 x 480 16-bit mode of any adapter.
bool ForceFallbackMode(const AdapterList& list, EngineCore& cfg);
// vidHeight, vidWidth, vidBkFormat, vidBehaviour, vidDsFormat from mode.
void StoreModeInConfig(const DisplayModeInfo& mode, EngineCore& cfg);

// "1024 x 768 x R5G6B5 x 85 Hz".
String DisplayModeToText(const DisplayModeInfo& mode);
// Driver, description, version parts and the current mode, one line each.
void LogAdapterIdentifier(const AdapterInfo& adapter);
// "mode i <text>" for each kept mode.
void LogDisplayModes(const AdapterInfo& adapter);
// The capability report, starting with a line break; DumpRasterCaps is its
// first part (Caps .. VolumeTextureAddressCaps).
String DumpRasterCaps(const D3DCAPS8& caps);
String DumpDeviceCaps(const D3DCAPS8& caps);

// 32 for the display formats R8G8B8, A8R8G8B8 and X8R8G8B8, 16 otherwise.
int DisplayFormatBits(int format);
// 32 for D32, D24S8, D24X8 and D24X4S4, 16 otherwise.
int DepthFormatBits(int format);
// The first depth format of mode's bit class, else its first; 0 for none.
int ChooseDepthFormat(const DisplayModeInfo& mode);
// "800 x 600 x 32 [X8R8G8B8]".
String ModeListText(const DisplayModeInfo& mode);

// The setup picture: an uncompressed bitmap file whose pixels follow its
// information header directly. true when the header and the pixel rows fit
// the data; pixels then points into data.
struct SetupPicture
{
    BITMAPINFOHEADER header;
    const unsigned char* pixels;
};
bool CheckSetupPicture(const unsigned char* data, size_t size, SetupPicture& out);

// The settings dialog's choices, kept between two showings of the dialog.
struct SettingsChoice
{
    int adapter = 0;  // position in the list
    int device = 0;
    int mode = 0;
    int vsync = 0;
};
// OK's writes: vidAdapter, vidWidth, vidHeight, vidBkFormat, vidVSync,
// vidDsFormat (selections out of range read as entry 0; vidBehaviour is
// taken from the mode too, so the device is created as it can run).
void ApplySettings(const AdapterList& list, SettingsChoice& choice, EngineCore& cfg);
// The start dialog and the settings dialog on list; the dialog's result
// (1 Start Game, 2 Quit or closed, 3 Settings; -1 when it cannot be shown).
INT_PTR ShowStartDialog();
// true when OK was pressed (and the choice written and saved).
bool RunSettingsDialog(AdapterList& list, EngineCore& cfg, const char* workDir);
