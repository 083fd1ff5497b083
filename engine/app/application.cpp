// The Application object: construction, start-up in its fixed order,
// shutdown in its fixed order, the log and its two callbacks, and the six
// dynamic vertex buffers of the quad batch.
#include "application.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "appprivate.h"
#include "appseams.h"
#include "console.h"
#include "enginecore.h"
#include "gfxserver.h"
#include "launcher.h"
#include "logfile.h"
#include "vfs.h"

Application* appPtr = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER previousExceptionFilter = nullptr;

// The Application is a local object of WinMain: its big parts (the event
// ring, the quad batch's vertex arrays, the font table) live on the heap so
// that it stays far below the main thread's stack.
static_assert(sizeof(Application) <= 8192, "the Application must stay small enough for the stack");
static_assert(sizeof(Application::WinRect) == sizeof(RECT), "the window rectangles are Win32 RECTs");

namespace {

// The pins of the Application in appPtr, guarded by AppLogMutex; the
// destructor waits on PinsReleased() until they are 0. Never destroyed, as
// the lock.
int reportPins = 0;
std::condition_variable_any& PinsReleased()
{
    static std::condition_variable_any* released = new std::condition_variable_any;
    return *released;
}

// The report runs without the log lock: the pin keeps the Application.
void AssertHook(const String& file, const String& expression)
{
    AppReportPin pin;
    Application* app = pin.Get();
    if (!app) {
        CoreDefaultAssert(file, expression);
        return;
    }
    if (!app->HandOverReport(file, expression))
        app->ReportAssertion(file, expression);
}

void NoDeviceEvent() {}

// A module's line, written while the Application exists and dropped after:
// appPtr is read under the lock that the destructor clears it under.
void LogThroughApp(const String& line)
{
    std::lock_guard<std::recursive_mutex> hold(AppLogMutex());
    if (appPtr)
        appPtr->Log(line.text());
}

String CurrentDirectory()
{
    char buffer[1024];
    DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    return String(n > 0 && n < sizeof buffer ? buffer : "");
}

String ModulePath()
{
    char buffer[1024];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return String(n > 0 && n < sizeof buffer ? buffer : "");
}

}  // namespace

// Serialises the log pointer against the input thread's callback lines, so
// that a line is either written to the open log or dropped once it closed.
// Recursive: a crash inside a log write reports through the same lock.
// Never destroyed: a thread that outlives the Application may still take it
// while the program's static objects go away.
std::recursive_mutex& AppLogMutex()
{
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

AppReportPin::AppReportPin()
{
    std::lock_guard<std::recursive_mutex> hold(AppLogMutex());
    m_app = appPtr;
    if (m_app)
        ++reportPins;
}

AppReportPin::~AppReportPin()
{
    if (!m_app)
        return;
    std::lock_guard<std::recursive_mutex> hold(AppLogMutex());
    if (--reportPins == 0)
        PinsReleased().notify_all();
}

Application::Application()
    : m_device(nullptr), m_log(nullptr), m_windowStyle(0), m_windowRect{}, m_clientRect{}, m_title("Game"),
      m_screenshotPending(0), m_events(nullptr), m_eventWrite(0), m_eventRead(0), m_focus(nullptr), m_mouseX(100),
      m_mouseY(100), m_2d(nullptr), m_codePage{}, m_consoleAllowed(0), m_input(nullptr), m_active(0), m_buttonMask(0),
      m_exitLoop(0), m_mainThread(GetCurrentThreadId()), m_filterInstalled(false)
{
    m_events = (Event*)coreServices->Alloc(EVENT_RING_SIZE * sizeof(Event));
    m_2d = new App2D(this);
    for (int i = 0; i < DYNAMIC_VB_COUNT; ++i)
        m_worldQuadVB[i] = m_screenQuadVB[i] = -1;
    engineCore.m_services.m_timer = &m_timer;
    engineCore.m_services.Assert = AssertHook;
    appPtr = this;
    m_focus = static_cast<EventListener*>(this);
    m_workDir = CurrentDirectory();
    m_exePath = ModulePath();
    m_commandLine = GetCommandLineA();
}

Application::~Application()
{
    {
        // The input thread can outlive the Application (its module gives up
        // on a worker that does not stop): its lines from now on go nowhere.
        // A report that pinned it may still log through it; reports end the
        // process, so this waits as long as a report's box stays open.
        std::unique_lock<std::recursive_mutex> hold(AppLogMutex());
        if (appPtr == this) {
            appPtr = nullptr;
            PinsReleased().wait(hold, [] { return reportPins == 0; });
        }
    }
    if (m_filterInstalled)
        SetUnhandledExceptionFilter(previousExceptionFilter);
    m_filterInstalled = false;
    if (engineCore.m_services.Assert == AssertHook)
        engineCore.m_services.Assert = CoreDefaultAssert;
    if (engineCore.m_services.m_timer == &m_timer)
        engineCore.m_services.m_timer = nullptr;
    coreServices->Free(m_events);
    m_events = nullptr;
    // The console outlives the Application: it must neither draw through its
    // view nor run its commands any more.
    if (engineCore.consolePtr) {
        engineCore.consolePtr->SetDrawer(nullptr);
        engineCore.consolePtr->UnregisterHandler(this);
    }
    delete m_2d;
    m_2d = nullptr;
}

void Application::Log(const char* text)
{
    std::lock_guard<std::recursive_mutex> hold(AppLogMutex());
    if (m_log)
        m_log->Write(text);
}

void Application::Logf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    char buffer[1024];
    int n = vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    if (n >= 0 && (size_t)n < sizeof buffer) {
        Log(buffer);
        return;
    }
    // Longer than the buffer: measure, then format into a block of its size.
    va_start(args, fmt);
    n = _vscprintf(fmt, args);
    va_end(args);
    char* big = n > 0 ? (char*)coreServices->Alloc((unsigned)n + 1) : nullptr;
    if (!big)
        return;
    va_start(args, fmt);
    vsnprintf(big, (size_t)n + 1, fmt, args);
    va_end(args);
    big[n] = 0;
    Log(big);
    coreServices->Free(big);
}

uint64_t Application::MillisecondsSinceStart()
{
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER a, b;
    a.LowPart = created.dwLowDateTime;
    a.HighPart = created.dwHighDateTime;
    b.LowPart = now.dwLowDateTime;
    b.HighPart = now.dwHighDateTime;
    return b.QuadPart > a.QuadPart ? (b.QuadPart - a.QuadPart) / 10000 : 0;
}

void Application::LogStartupPhase(const char* phase)
{
    if (!m_timingLog)
        return;
    uint64_t now = MillisecondsSinceStart();
    uint64_t took = now > m_phaseStartMs ? now - m_phaseStartMs : 0;
    Logf("Start-up: %s %llu ms (at %llu ms)", phase, (unsigned long long)took, (unsigned long long)now);
    m_phaseStartMs = now;
}

void Application::DeviceLogCallback(const String& text) { LogThroughApp("d3d: " + text); }

void Application::InputLogCallback(const String& text) { LogThroughApp("input: " + text); }

void Application::ReportPack()
{
    const char* pack = "data\\delver.dat";
    unsigned entries = 0;
    if (VfsFindPack(pack, &entries))
        Logf("Pack %s: %u entries", pack, entries);
    else if (GetFileAttributesA(pack) == INVALID_FILE_ATTRIBUTES)
        Logf("Pack %s: not found, reading loose files only", pack);
    else
        Logf("Pack %s: cannot be read (damaged or unreadable), reading loose files only", pack);
}

bool Application::Init(HINSTANCE__* instance, HICON__* icon, const String& configPath, HWND__* external,
                       const String& logName)
{
    previousExceptionFilter = SetUnhandledExceptionFilter(ExceptionFilter);
    m_filterInstalled = true;

    void* block = coreServices->Alloc(sizeof(LogFile));
    if (block) {
        std::lock_guard<std::recursive_mutex> hold(AppLogMutex());
        m_log = new (block) LogFile(logName.text());
        logFilePtr = m_log;
    }
    m_configPath = configPath;
    m_phaseStartMs = MillisecondsSinceStart();
    m_timingLog = strstr(m_commandLine.text(), "-timing") != nullptr;
    Logf("Version : %d", APP_VERSION);
    ReportPack();

    if (!LogSystemInfo())
        return StartFails("The processor does not support MMX.");
    if (!engineCore.LoadConfig(configPath)) {
        String line = "Cannot open cfg: " + configPath;
        Log(line.text());
        return StartFails(line);
    }
    SetCodepage();
    LogStartupPhase("configuration");
    // The launcher's time holds its display enumeration (logged by the
    // launcher) and the start dialog's wait for the player.
    if (!RunLauncher())
        return LauncherFailed() ? StartFails("The display set-up found no usable display.") : false;
    LogStartupPhase("launcher");

    m_device = CreateRenderDevice();
    if (!m_device || !m_device->Init(DeviceLogCallback, &engineCore)) {
        Log("Cannot create device");
        DeleteDevice();
        return StartFails("Cannot create device");
    }
    Console* console = engineCore.consolePtr;
    console->RegisterCommand("quit", APP_COMMAND_QUIT, this);
    console->RegisterCommand("exit", APP_COMMAND_QUIT, this);
    console->RegisterCommand("benchmark", APP_COMMAND_BENCHMARK, this);
    console->RegisterCommand("videomode", APP_COMMAND_VIDEO_MODE, this);

    engineCore.m_mainWnd = external;
    if (!external && !CreateMainWindow(instance, icon)) {
        DeleteDevice();
        return StartFails("Cannot create the window");
    }
    ReadWindowRects();
    bool windowed = engineCore.vidFullScreen.GetInt() == 0;
    if (windowed) {
        m_requestedWidth = engineCore.vidWidth.GetInt();
        m_requestedHeight = engineCore.vidHeight.GetInt();
        engineCore.vidWidth.Set(String((int)m_clientRect.right).text());
        engineCore.vidHeight.Set(String((int)m_clientRect.bottom).text());
    }
    if (!m_device->CreateDevice()) {
        Log("Cannot initialize 3d");
        DeleteDevice();
        return StartFails("Cannot initialize 3d");
    }
    if (windowed)
        SetWindowPos(engineCore.m_mainWnd, HWND_NOTOPMOST, m_windowRect.left, m_windowRect.top,
                     m_windowRect.right - m_windowRect.left, m_windowRect.bottom - m_windowRect.top, SWP_SHOWWINDOW);
    Viewport viewport = {};
    m_device->GetViewport(&viewport);
    console->Init((int)viewport.width, (int)viewport.height);
    Bind2D();
    LogStartupPhase("device");

    if (!external)
        CreateInput();
    else
        Log("input module was not inited deliberately");
    if (m_input)
        console->SetInputModule(m_input);
    LogStartupPhase("input");

    InitSound();
    LogStartupPhase("sound");
    m_2d->flares.LoadLensFlares();
    gfxServer.Bind(m_device, &m_2d->batch, &m_2d->text, (int)m_codePage.codePage);
    WndStation::Create(engineCore.pathToResource.GetString(), engineCore.pathToSchema.GetString());
    m_device->AddLostCallback(NoDeviceEvent);
    m_device->AddRestoreCallback(NoDeviceEvent);
    CreateDynamicBuffers();
    LogStartupPhase("interface");

    if (!OnInit()) {
        FailOnInit();
        return StartFails("The game could not start");
    }
    // Without a window manager the activation message can come late or not
    // at all, and no frame runs until it does: a window that the system
    // already reports in the foreground is active now.
    if (!external && !m_active && GetForegroundWindow() == engineCore.m_mainWnd) {
        Event e = {NowSeconds(), EVENT_ACTIVATE, 1, 0, 0, 0};
        OnEvent(&e);
    }
    return true;
}

bool Application::StartFails(const String& what)
{
    m_startFailure = what;
    return false;
}

void Application::FailOnInit()
{
    WndStation::Destroy();
    m_2d->flares.ReleaseLensFlares();
    m_2d->text.ReleaseFonts();
    Unbind2D();
    StopSound();
    DeleteInput();
    DeleteDevice();
}

void Application::CreateDynamicBuffers()
{
    for (int i = 0; i < DYNAMIC_VB_COUNT; ++i)
        m_device->CreateVertexBuffer(&m_screenQuadVB[i], VF_XYZRHW_DIFFUSE_TEX1, DYNAMIC_VB_VERTICES, VB_DYNAMIC);
    for (int i = 0; i < DYNAMIC_VB_COUNT; ++i)
        m_device->CreateVertexBuffer(&m_worldQuadVB[i], VF_XYZ_DIFFUSE_TEX1, DYNAMIC_VB_VERTICES, VB_DYNAMIC);
    // The first locks of a dynamic buffer are slow on some drivers: touch
    // every buffer now rather than in the first frames.
    for (int pass = 0; pass < 20; ++pass) {
        for (int i = 0; i < DYNAMIC_VB_COUNT; ++i) {
            if (m_device->LockVertexBuffer(&m_screenQuadVB[i], 0, 0, 0))
                m_device->UnlockVertexBuffer(&m_screenQuadVB[i]);
            if (m_device->LockVertexBuffer(&m_worldQuadVB[i], 0, 0, 0))
                m_device->UnlockVertexBuffer(&m_worldQuadVB[i]);
        }
    }
}

void Application::ReleaseDynamicBuffers()
{
    if (!m_device)
        return;
    for (int i = 0; i < DYNAMIC_VB_COUNT; ++i)
        m_device->ReleaseVertexBuffer(&m_worldQuadVB[i]);
    for (int i = 0; i < DYNAMIC_VB_COUNT; ++i)
        m_device->ReleaseVertexBuffer(&m_screenQuadVB[i]);
}

VertexBufferHandle* Application::GetWorldQuadVB(VertexBufferHandle* out)
{
    *out = m_worldQuadVB[m_timer.m_frameCount % DYNAMIC_VB_COUNT];
    return out;
}

VertexBufferHandle* Application::GetScreenQuadVB(VertexBufferHandle* out)
{
    *out = m_screenQuadVB[m_timer.m_frameCount % DYNAMIC_VB_COUNT];
    return out;
}

void Application::RestoreRequestedMode()
{
    bool clipped = engineCore.vidWidth.GetInt() == (int)m_clientRect.right &&
                   engineCore.vidHeight.GetInt() == (int)m_clientRect.bottom &&
                   (m_requestedWidth != (int)m_clientRect.right || m_requestedHeight != (int)m_clientRect.bottom);
    if (engineCore.vidFullScreen.GetInt() != 0 || m_requestedWidth <= 0 || !clipped)
        return;
    engineCore.vidWidth.Set(String(m_requestedWidth).text());
    engineCore.vidHeight.Set(String(m_requestedHeight).text());
}

void Application::Shutdown()
{
    OnShutdown();
    ReleaseDynamicBuffers();
    RestoreRequestedMode();
    engineCore.SaveConfig(m_workDir + "\\" + m_configPath);
    WndStation::Destroy();
    m_2d->text.ReleaseFonts();
    m_2d->flares.ReleaseLensFlares();
    Unbind2D();
    StopSound();
    DeleteInput();
    DeleteDevice();
    SetUnhandledExceptionFilter(previousExceptionFilter);
    m_filterInstalled = false;
    LogFile* log = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(AppLogMutex());
        log = m_log;
        m_log = nullptr;
        if (logFilePtr == log)
            logFilePtr = nullptr;
    }
    if (log) {
        log->~LogFile();
        coreServices->Free(log);
    }
}

// The pointer is cleared before the release, so that a report or a window
// message during the release finds no device rather than a half-released one.
void Application::DeleteDevice()
{
    if (!m_device)
        return;
    RenderDevice* device = m_device;
    m_device = nullptr;
    device->Release();
}
