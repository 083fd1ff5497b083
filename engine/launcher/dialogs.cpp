// The start and settings dialogs and the launcher's run.
#include <windows.h>

#include <string.h>

#include "coreservices.h"
#include "displaysetup.h"
#include "enginecore.h"
#include "filestreamQMK.h"
#include "launcher.h"
#include "logfile.h"
#include "renderdevice.h"

namespace {

// A picture larger than this on either side is refused before any size
// arithmetic: the start dialog shows 86 x 98 dialog units.
const int MAX_PICTURE_SIDE = 4096;

// Dialog state, one set per process: the dialog procedures receive no
// pointer of ours.
struct DialogState
{
    // Borrowed from RunLauncher, whose list is a local; the pointer is cleared when the dialog
    // loop ends.
    AdapterList* list = nullptr;
    SettingsChoice choice;
    // Owned here: LoadPicture creates it and WM_DESTROY of the start dialog deletes it. Null means
    // that no picture is shown.
    HBITMAP picture = nullptr;
};
DialogState state;

// Set takes text, so the number goes in as decimal digits; long long holds both int and unsigned
// arguments without changing their value.
void SetInt(ConsoleVariable& variable, long long value) { variable.Set(String::format("%lld", value).c_str()); }

// Little-endian and byte by byte, so p needs no alignment: 28 00 00 00 (hex) gives 40. The top
// byte is made unsigned before the shift because a value of 128 or more would not fit in an int.
unsigned ReadU32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24); }

// Null when either index is out of range, -1 included. The result points into the list and lasts
// only as long as the list stays unchanged.
const DeviceInfo* SelectedDevice(const AdapterList& list, const SettingsChoice& c)
{
    if (c.adapter < 0 || c.adapter >= (int)list.size())
        return nullptr;
    const std::vector<DeviceInfo>& devices = list[c.adapter].devices;
    return (c.device >= 0 && c.device < (int)devices.size()) ? &devices[c.device] : nullptr;
}

// The picture is optional: a failure on the way leaves the dialog without one and is not reported.
void LoadPicture(HWND dialog)
{
    FileStream file;
    if (!file.Open("data\\2d\\setupPic.bmp", OPEN_READ))
        return;
    unsigned size = file.MemorySize();
    // An empty file still asks for one byte; CheckSetupPicture later refuses it by its size.
    unsigned char* data = (unsigned char*)coreServices->Alloc(size ? size : 1);
    unsigned got = data ? file.Read(data, size) : 0;
    file.Close();
    SetupPicture picture;
    // A short read is refused as well. picture.pixels points into data, so the bitmap has to be
    // created before data is freed.
    if (data && got == size && CheckSetupPicture(data, size, picture)) {
        HDC dc = GetDC(dialog);
        // CreateDIBitmap copies the pixels into the new bitmap. The plain header can stand in for
        // a BITMAPINFO because the accepted formats, uncompressed 16, 24 and 32 bits, need no
        // colour table.
        state.picture =
            CreateDIBitmap(dc, &picture.header, CBM_INIT, picture.pixels, (BITMAPINFO*)&picture.header, DIB_RGB_COLORS);
        ReleaseDC(dialog, dc);
        if (state.picture)
            SendDlgItemMessageA(dialog, IDC_SETUP_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)state.picture);
    }
    coreServices->Free(data);
}

// The dialog ends with the id of the pressed button, which becomes the result of ShowStartDialog
// and steers the loop in RunLauncher.
INT_PTR CALLBACK StartDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: LoadPicture(dialog); return 0;
    case WM_COMMAND: {
        WORD id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL || id == ID_START_SETTINGS) {
            EndDialog(dialog, id);
            return 1;
        }
        return 0;
    }
    case WM_DESTROY:
        // The start dialog is opened again after each visit to the settings, and each opening
        // loads a new bitmap, so the old one must go here.
        if (state.picture) {
            DeleteObject(state.picture);
            state.picture = nullptr;
        }
        return 0;
    }
    return 0;
}

// The index travels as item data because a sorted list may place the text elsewhere; the position
// that CB_ADDSTRING returns is the one to use for the data and the selection.
void AddItem(HWND list, const char* text, LPARAM data, bool selected)
{
    LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)text);
    if (at == CB_ERR || at == CB_ERRSPACE)
        return;
    SendMessageA(list, CB_SETITEMDATA, at, data);
    if (selected)
        SendMessageA(list, CB_SETCURSEL, at, 0);
}

// Rebuilds all the controls from state.choice, so a handler changes the choice first and then
// calls this. Setting a selection by message sends no CBN_SELCHANGE, so the refill does not call
// itself through SettingsCommand.
void FillControls(HWND dialog)
{
    HWND adapters = GetDlgItem(dialog, IDC_ADAPTER_LIST);
    HWND devices = GetDlgItem(dialog, IDC_DEVICE_LIST);
    HWND modes = GetDlgItem(dialog, IDC_MODE_LIST);
    SendMessageA(adapters, CB_RESETCONTENT, 0, 0);
    SendMessageA(devices, CB_RESETCONTENT, 0, 0);
    SendMessageA(modes, CB_RESETCONTENT, 0, 0);
    CheckDlgButton(dialog, IDC_VSYNC, state.choice.vsync ? BST_CHECKED : BST_UNCHECKED);
    const AdapterList& list = *state.list;
    for (size_t i = 0; i < list.size(); ++i)
        AddItem(adapters, list[i].identifier.Description, (LPARAM)i, (int)i == state.choice.adapter);
    // Selection can hand back -1 for the adapter. The adapter list is still filled then, while
    // devices and modes stay empty.
    if (state.choice.adapter < 0 || state.choice.adapter >= (int)list.size() ||
        list[state.choice.adapter].devices.empty())
        return;
    // Only the first device is offered; EnumerateAdapter stores at most one, the HAL device.
    const DeviceInfo& first = list[state.choice.adapter].devices[0];
    AddItem(devices, first.name.c_str(), 0, state.choice.device == 0);
    for (size_t k = 0; k < first.modes.size(); ++k)
        AddItem(modes, ModeListText(first.modes[k]).c_str(), (LPARAM)k, (int)k == state.choice.mode);
}

// The item data of the list's selection, or -1.
int Selection(HWND dialog, int control)
{
    LRESULT at = SendDlgItemMessageA(dialog, control, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR)
        return -1;
    return (int)SendDlgItemMessageA(dialog, control, CB_GETITEMDATA, at, 0);
}

// Edits state.choice only. The configuration stays as it is until RunSettingsDialog sees IDOK and
// calls ApplySettings.
INT_PTR SettingsCommand(HWND dialog, WORD id, WORD code)
{
    // The check box and the buttons are handled before the code test below, which lets only list
    // selection changes through.
    if (id == IDC_VSYNC) {
        state.choice.vsync = IsDlgButtonChecked(dialog, IDC_VSYNC) == BST_CHECKED ? 1 : 0;
        return 0;
    }
    if (id == IDOK || id == IDCANCEL) {
        EndDialog(dialog, id);
        return 1;
    }
    if (code != CBN_SELCHANGE)
        return 0;
    if (id == IDC_ADAPTER_LIST) {
        state.choice.adapter = Selection(dialog, id);
        // Device and mode indexes belong to one adapter, so a new adapter starts again at the
        // first of each.
        state.choice.device = 0;
        state.choice.mode = 0;
        FillControls(dialog);
    } else if (id == IDC_DEVICE_LIST) {
        state.choice.device = Selection(dialog, id);
        FillControls(dialog);
    } else if (id == IDC_MODE_LIST) {
        state.choice.mode = Selection(dialog, id);
    }
    return 0;
}

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        FillControls(dialog);
        return 0;
    }
    if (message == WM_COMMAND)
        return SettingsCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    return 0;
}

}  // namespace

// Fills out.header before the later checks have run, so out may be used only when the result is
// true. out.pixels points into data and does not own it.
bool CheckSetupPicture(const unsigned char* data, size_t size, SetupPicture& out)
{
    const uint64_t FILE_HEADER = 14;
    // At least 14 + 40 = 54 bytes must be there before a header field is read.
    if (!data || size < FILE_HEADER + sizeof(BITMAPINFOHEADER) || data[0] != 'B' || data[1] != 'M')
        return false;
    // Kept in 64 bits so that adding 14 to a huge size from the file cannot wrap round and pass
    // the test.
    uint64_t headerSize = ReadU32(data + FILE_HEADER);
    if (headerSize < sizeof(BITMAPINFOHEADER) || FILE_HEADER + headerSize > size)
        return false;
    memcpy(&out.header, data + FILE_HEADER, sizeof(BITMAPINFOHEADER));
    const BITMAPINFOHEADER& h = out.header;
    if (h.biPlanes != 1 || h.biCompression != BI_RGB ||
        (h.biBitCount != 16 && h.biBitCount != 24 && h.biBitCount != 32))
        return false;
    // A negative height, which marks a top-down bitmap, is refused together with zero.
    if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > MAX_PICTURE_SIDE || h.biHeight > MAX_PICTURE_SIDE)
        return false;
    // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, so 12 bytes.
    uint64_t stride = (((uint64_t)h.biWidth * h.biBitCount + 31) / 32) * 4;
    uint64_t pixelsAt = FILE_HEADER + headerSize;
    if (pixelsAt + stride * (uint64_t)h.biHeight > size)
        return false;
    // The pixels follow the header as the file stores it, whatever its size.
    out.header.biSize = sizeof(BITMAPINFOHEADER);
    out.pixels = data + pixelsAt;
    return true;
}

// Out-of-range indexes, such as the -1 of an empty selection, are corrected to 0 in c itself. The
// configuration is written only after all checks, so an early return leaves it untouched.
void ApplySettings(const AdapterList& list, SettingsChoice& c, EngineCore& cfg)
{
    if (c.adapter < 0 || c.adapter >= (int)list.size())
        c.adapter = 0;
    if (list.empty())
        return;
    if (c.device < 0 || c.device >= (int)list[c.adapter].devices.size())
        c.device = 0;
    const DeviceInfo* device = SelectedDevice(list, c);
    if (!device || device->modes.empty())
        return;
    if (c.mode < 0 || c.mode >= (int)device->modes.size())
        c.mode = 0;
    const DisplayModeInfo& m = device->modes[c.mode];
    // The configuration keeps the Direct3D ordinal, not the list position. They differ when an
    // adapter was left out: without adapter 0, position 0 holds ordinal 1.
    SetInt(cfg.vidAdapter, list[c.adapter].ordinal);
    SetInt(cfg.vidWidth, m.width);
    SetInt(cfg.vidHeight, m.height);
    SetInt(cfg.vidBkFormat, m.format);
    SetInt(cfg.vidVSync, c.vsync);
    SetInt(cfg.vidDsFormat, ChooseDepthFormat(m));
    SetInt(cfg.vidBehaviour, m.behaviour);
}

// Blocks until a button ends the dialog; -1 means that it could not be created.
INT_PTR ShowStartDialog()
{
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_START), nullptr, StartDialogProc, 0);
}

bool RunSettingsDialog(AdapterList& list, EngineCore& cfg, const char* workDir)
{
    state.list = &list;
    // Turns the configured ordinal into a list position; an ordinal that is not in the list
    // selects the first adapter.
    int at = AdapterPosition(list, cfg.vidAdapter.GetInt());
    state.choice.adapter = at < 0 ? 0 : at;
    state.choice.device = 0;
    state.choice.vsync = cfg.vidVSync.GetInt() ? 1 : 0;
    if (state.choice.adapter < (int)list.size() && !list[state.choice.adapter].devices.empty()) {
        const std::vector<DisplayModeInfo>& modes = list[state.choice.adapter].devices[0].modes;
        for (size_t k = 0; k < modes.size(); ++k) {
            if (modes[k].format == cfg.vidBkFormat.GetInt() && (int)modes[k].width == cfg.vidWidth.GetInt() &&
                (int)modes[k].height == cfg.vidHeight.GetInt())
                state.choice.mode = (int)k;
        }
    }
    INT_PTR result =
        DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SETTINGS), nullptr, SettingsDialogProc, 0);
    // A failed dialog (-1) counts like a cancel: nothing is applied or saved.
    if (result != IDOK)
        return false;
    ApplySettings(list, state.choice, cfg);
    cfg.SaveConfig(String(workDir ? workDir : "") + "\\data\\config.cfg");
    return true;
}

namespace {

// Lets the caller tell a failed set-up from a user who cancelled, since RunLauncher returns false
// for both.
bool setUpFailed = false;

}  // namespace

bool LauncherFailed() { return setUpFailed; }

bool RunLauncher(EngineCore& cfg, const char* workDir)
{
    // Set before any work so that each early return counts as a failure; cleared once a usable
    // mode is in the configuration.
    setUpFailed = true;
    AdapterList list;
    DWORD started = GetTickCount();
    if (!EnumerateAdapters(list))
        return false;
    LogAdapterList(list);
    // The start-up phase line of the program's "-timing" switch.
    if (strstr(GetCommandLineA(), "-timing"))
        LogLine("Start-up: launcher enumeration %lu ms", (unsigned long)(GetTickCount() - started));
    // More than a test: on success it also stores the behaviour and refresh values in cfg.
    if (!IsConfiguredModeSupported(list, cfg)) {
        LogLine("Unsupported mode specified in config, forcing 640x480x16");
        if (!ForceFallbackMode(list, cfg))
            return false;
    }
    setUpFailed = false;
    state.list = &list;
    INT_PTR result = ShowStartDialog();
    // The start dialog comes back whether the settings were accepted or cancelled; only another
    // button or an error leaves the loop.
    while (result == ID_START_SETTINGS) {
        RunSettingsDialog(list, cfg, workDir);
        result = ShowStartDialog();
    }
    state.list = nullptr;
    if (result == -1) {
        LogLine("Cannot show the start dialog (DialogBoxParam error %lu)", GetLastError());
        setUpFailed = true;
    }
    return result == IDOK;
}
