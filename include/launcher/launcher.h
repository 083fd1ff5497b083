// The launcher: runs inside the Application's start-up after the
// configuration is loaded and before the render device and the window
// exist. It enumerates the display hardware into the log, makes sure the
// configured video mode exists (or settles on a 640 x 480 16-bit mode), and
// shows the start dialog, from which the player may open the settings
// dialog any number of times. What it decides reaches the program through
// the engine's video variables, and through data\config.cfg under workDir
// when the settings are confirmed.
//
// The dialogs come from the program's own resources (see
// launcher/launcher.rc, linked into the program through the object library
// launcher_resources).
#pragma once

class EngineCore;

// true only when the player pressed Start Game; false on Quit, Escape, the
// system menu, no Direct3D, or no usable video mode (after its log line).
bool RunLauncher(EngineCore& cfg, const char* workDir);
// true when the last RunLauncher returned false because the display set-up
// failed (no Direct3D, no usable video mode) rather than by the player's
// choice; false before the first run.
bool LauncherFailed();

// Resource ids of the program.
enum
{
    IDI_PROGRAM = 101,
    IDD_START = 176,
    IDD_SETTINGS = 178,
    IDC_DEVICE_LIST = 1000,
    IDC_ADAPTER_LIST = 1002,
    IDC_MODE_LIST = 1003,
    IDC_VSYNC = 1028,
    IDC_SETUP_PICTURE = 1029,
    ID_START_SETTINGS = 3,
};
