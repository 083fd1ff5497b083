// The video-mode switch, the code-page choice, the built-in console commands
// and the two volume setters.
#include "application.h"

#include <windows.h>

#include <set>
#include <stdlib.h>
#include <string.h>

#include "appprivate.h"
#include "console.h"
#include "enginecore.h"

int videoModeDepth = 0;

namespace {

// WS_POPUP | WS_VISIBLE | WS_SYSMENU: no caption or frame in full screen.
const LONG FULL_SCREEN_STYLE = (LONG)0x90080000u;

// The largest width or height the mode command asks the device for.
// Direct3D 8 states no limit for a windowed back buffer (the caps'
// MaxTextureWidth bounds textures, not the swap chain), and a full-screen
// mode must be one the adapter lists, which are far smaller. 16384 is the
// largest render-target side of any Direct3D hardware up to the
// Direct3D 11 generation, whose rules fix it as the limit, so no adapter
// that runs this device serves more; it also keeps a 32-bit back buffer's
// bytes (16384 x 16384 x 4 = 1 GiB) within 32-bit size arithmetic and the
// window within the system's 16-bit window coordinates.
const int MAX_MODE_SIDE = 16384;

bool ModeSideServable(int side) { return side >= 1 && side <= MAX_MODE_SIDE; }

void ConsoleAnswer(const String& text)
{
    if (engineCore.consolePtr)
        engineCore.consolePtr->Print(text + "\n");
}

void SetVariable(ConsoleVariable& variable, int value) { variable.Set(String(value).text()); }

int Clamp100(int v) { return v < 0 ? 0 : v > 100 ? 100 : v; }

// EnumSystemCodePagesA has no context argument: the set being filled is
// reached through this pointer while the enumeration runs (main thread).
std::set<unsigned>* codePagesFilling = nullptr;

BOOL CALLBACK CollectCodePage(LPSTR text)
{
    if (codePagesFilling && text)
        codePagesFilling->insert((unsigned)atoi(text));
    return TRUE;
}

}  // namespace

bool Application::SetVideoMode(HWND__* window, int width, int height, int fullScreen, int refresh)
{
    if (videoModeDepth >= 2)
        return false;
    int oldWidth = engineCore.vidWidth.GetInt(), oldHeight = engineCore.vidHeight.GetInt();
    int oldFull = engineCore.vidFullScreen.GetInt(), oldRefresh = engineCore.vidRefresh.GetInt();
    if (width == oldWidth && height == oldHeight && fullScreen == oldFull && refresh == oldRefresh)
        return true;
    ++videoModeDepth;
    SetVariable(engineCore.vidFullScreen, fullScreen);
    SetVariable(engineCore.vidWidth, width);
    SetVariable(engineCore.vidHeight, height);
    SetVariable(engineCore.vidRefresh, refresh);
    SetWindowLongA(engineCore.m_mainWnd, GWL_STYLE, fullScreen ? FULL_SCREEN_STYLE : (LONG)m_windowStyle);

    bool result = m_device && m_device->SetMode(window, width, height, fullScreen != 0, refresh);
    if (!result) {
        Log("trying to fallback to previous mode");
        result = SetVideoMode(engineCore.m_mainWnd, oldWidth, oldHeight, oldFull, oldRefresh);
        if (!result) {
            Log("failed to recover");
            Event quit = {NowSeconds(), EVENT_QUIT, 0, 0, 0, 0};
            PostEventRecord(&quit);
        }
    }
    --videoModeDepth;

    if (engineCore.vidFullScreen.GetInt() == 0) {
        // The mode is the client size: the frame goes around it, as at
        // start-up.
        RECT rect = {0, 0, engineCore.vidWidth.GetInt(), engineCore.vidHeight.GetInt()};
        AdjustWindowRect(&rect, m_windowStyle, FALSE);
        SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_NOZORDER);
    }
    Event changed = {NowSeconds(), EVENT_VIDEO_MODE, 0, 0, 0, 0};
    OnEvent(&changed);
    return result;
}

void Application::SetCodepage()
{
    std::set<unsigned> installed;
    codePagesFilling = &installed;
    EnumSystemCodePagesA(CollectCodePage, CP_INSTALLED);
    codePagesFilling = nullptr;

    const char* name = engineCore.codePageName.GetString();
    unsigned page = CP_ACP;
    bool chosen = false;
    if (name[0] && strstr(name, "windows-") && strlen(name) >= 8) {
        unsigned n = (unsigned)atoi(name + 8);
        chosen = n != 0 && installed.count(n) != 0;
        if (chosen)
            page = n;
    }
    if (!chosen)
        Logf("SetCodepage -- code page is not supported : %s forcing ANSI, some chars will be not available", name);

    CPINFOEXA info = {};
    if (!GetCPInfoExA(page, 0, &info))
        Logf("SetCodepage -- GetCPInfoEx failed for code page %u (error %lu)", page, GetLastError());
    m_codePage.maxCharSize = info.MaxCharSize;
    m_codePage.codePage = info.CodePage;
    strncpy(m_codePage.name, info.CodePageName, sizeof m_codePage.name - 1);
    m_codePage.name[sizeof m_codePage.name - 1] = 0;
    if (info.MaxCharSize > 1)
        Log("SetCodepage -- cannot use code pages w/ > 1 byte char length");
    Logf("SetCodepage -- using codepage %u '%s'", info.CodePage, m_codePage.name);
}

void Application::OnCommand(int id, const CommandArgs& args)
{
    switch (id) {
    case APP_COMMAND_QUIT: PostEvent(EVENT_QUIT); break;
    case APP_COMMAND_BENCHMARK: RunBenchmarkCommand(); break;
    case APP_COMMAND_VIDEO_MODE: CommandVideoMode(args); break;
    default: break;
    }
}

void Application::CommandVideoMode(const CommandArgs& args)
{
    int count = args.Count(' ');
    if (count < 3) {
        ConsoleAnswer("Usage: /videomode <width> <heigth> [<fullscreen> <refresh>]");
        return;
    }
    int width = atoi(args.Token(1));
    int height = atoi(args.Token(2));
    if (!ModeSideServable(width) || !ModeSideServable(height)) {
        String line = String::format("videomode %d x %d refused: sides 1 to %d", width, height, MAX_MODE_SIDE);
        Log(line.text());
        ConsoleAnswer(line);
        return;
    }
    int fullScreen = 0, refresh = 0;
    if (count == 4) {
        fullScreen = atoi(args.Token(3));
    } else if (count == 5) {
        fullScreen = atoi(args.Token(3));
        refresh = atoi(args.Token(4));
    }
    SetVideoMode(engineCore.m_mainWnd, width, height, fullScreen, refresh);
}

void Application::SetMusicVolume(int volume) { SetVariable(engineCore.musVolume, Clamp100(volume)); }

void Application::SetSoundVolume(int volume) { SetVariable(engineCore.sndVolume, Clamp100(volume)); }
