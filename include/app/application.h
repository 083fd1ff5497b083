// The application framework: the program's one Application object, which
// brings the engine up in a fixed order, owns the window, the render device,
// the input module, the log and the sound output, queues events in a ring
// and runs the main loop. The game derives from it and fills the abstract
// operations (OnInit, OnShutdown, Render, Update, OnPollInput, OnMessage).
//
// Rules:
// - One Application per process; its constructor publishes it in appPtr and
//   its destructor clears it.
// - Calling order: constructor, Init; only when Init returned true Run and
//   Shutdown; destructor. A failed Init leaves the log open; the destructor
//   then puts the previous crash filter back.
// - The event ring holds 5000 records (at most 4999 waiting); a full ring
//   drops the newest event. Main thread only: no other thread may post.
// - Every report goes to the log; the program shows no message box of its
//   own, not even when start-up fails (a box would stand in front of the
//   window and wait for ever in an unattended run).
// - An assertion on another thread than the main one waits in the
//   Application, and the main window's REPORT_WAKE_MESSAGE (which carries
//   nothing) runs its report on the main thread; the message does nothing
//   when no report waits.
// - The object stays small (the ring and the 2-D services live on the heap),
//   so the game may be a local object of WinMain.
// - The 2-D services (quad batch, fonts, lens flares, console view) are bound
//   to the device from the device's creation until Shutdown releases the
//   fonts and flares; outside that time they draw nothing.
#pragma once

#include <stdint.h>

#include "consolevar.h"
#include "event.h"
#include "frametimer.h"
#include "renderdevice.h"
#include "stringkvx.h"
#include "wndstation.h"

class InputModule;
class LensFlares;
class LogFile;
class QuadBatch;
class TextService;
class WorldQuadBatch;
struct App2D;
struct HWND__;
struct HINSTANCE__;
struct HICON__;
struct _EXCEPTION_POINTERS;

// The program's version number, logged at start-up.
const int APP_VERSION = 1002;
// The process's exit code after a failed start; a run that ends normally
// gives Run's 1, the player quitting in the launcher 0.
const int START_FAILURE_EXIT_CODE = 2;
const int EVENT_RING_SIZE = 5000;
const int DYNAMIC_VB_COUNT = 3;
const int DYNAMIC_VB_VERTICES = 3000;

// Packing of the event parameters (all in the low 32 bits of p1 / p2).
// Key events: p1 = KeyChar | scan code << 24.
inline intptr_t PackKey(int keyChar, int scanCode)
{
    return (intptr_t)(uint32_t)((keyChar & 0xFFFF) | (uint32_t)(scanCode & 0xFF) << 24);
}
inline int EventKeyChar(const Event* e) { return (int)(e->p1 & 0xFFFF); }
inline int EventKeyLow(const Event* e) { return (int)(e->p1 & 0xFF); }
inline int EventScanCode(const Event* e) { return (int)((uint32_t)e->p1 >> 24); }
// Mouse events: position and motion as two 16-bit halves (low x, high y).
inline intptr_t PackPair(int low, int high)
{
    return (intptr_t)(uint32_t)((uint32_t)(low & 0xFFFF) | (uint32_t)(high & 0xFFFF) << 16);
}
inline int PairLow(intptr_t p) { return (int)(int16_t)(uint16_t)(p & 0xFFFF); }
inline int PairHigh(intptr_t p) { return (int)(int16_t)(uint16_t)(((uint32_t)p >> 16) & 0xFFFF); }

// The numeric start-up state that SetCodepage fills (the fields of the
// system's CPINFOEX record that the fonts and captions read).
struct CodePageInfo
{
    unsigned maxCharSize;
    unsigned codePage;
    char name[260];
};

class Application : public CommandHandler, public EventListener, public WndStation
{
public:
    // Laid out like a Win32 RECT (long is 32-bit on Windows).
    struct WinRect
    {
        long left, top, right, bottom;
    };

    Application();
    ~Application() override;

    // CommandHandler: "quit"/"exit" (id 0), "benchmark" (1), "videomode" (2).
    // "videomode" with a width or height below 1 or above 16384 is answered
    // with one console and log line and changes nothing.
    void OnCommand(int id, const CommandArgs& args) override;
    bool OnVariableChange(ConsoleVariable& variable, const CommandArgs& args) override { return false; }
    // The game's initialisation; false ends start-up.
    virtual bool OnInit() = 0;
    virtual void OnShutdown() = 0;
    virtual void Render() = 0;
    virtual void Update() = 0;
    virtual void OnPollInput() = 0;
    // The launcher shown before the device exists; false ends start-up,
    // silently when the player quit, as a start-up failure when the
    // launcher reports one (LauncherFailed). The framework's own shows
    // nothing.
    virtual bool RunLauncher() { return true; }
    // Clamp into 0..100 and store in musVolume / sndVolume.
    virtual void SetMusicVolume(int volume);
    virtual void SetSoundVolume(int volume);

    // EventListener: quit, activation, F12, back-quote, then the focus
    // listener and the window station.
    int OnEvent(const Event* e) override;

    // Brings the engine up; external is a window to render into (null: the
    // Application makes its own). false after one log line at the cause;
    // StartFailure then names what failed ("" when the player quit in the
    // launcher).
    bool Init(HINSTANCE__* instance, HICON__* icon, const String& configPath, HWND__* external, const String& logName);
    const String& StartFailure() const { return m_startFailure; }
    // After a failed Init: the process's exit code, START_FAILURE_EXIT_CODE
    // when start-up failed, 0 when the player quit in the launcher. Shows
    // nothing: the log line at the cause is the report.
    int StartExitCode() const { return m_startFailure.empty() ? 0 : START_FAILURE_EXIT_CODE; }
    // The main loop; returns 1.
    int Run();
    // Takes the engine down; only after a successful Init.
    void Shutdown();

    // The window procedure of the class "Game".
    static intptr_t __stdcall WndProc(HWND__* window, unsigned message, uintptr_t wParam, intptr_t lParam);
    // Stamps an event with the frame clock (seconds) and queues it.
    void PostEvent(int type, intptr_t p1 = 0, intptr_t p2 = 0, intptr_t p3 = 0, intptr_t p4 = 0);
    // Queues a ready-made record as it is.
    void PostEventRecord(const Event* e);
    // Copies the oldest queued event out of the ring; false when it is empty.
    bool TakeEvent(Event* out);
    // The input module's state as events; returns 1.
    int PollInput();
    // Dispatches pending window messages; false once WM_QUIT was seen.
    bool PumpMessages();
    // Run returns after the current pass.
    void ExitLoop() { m_exitLoop = 1; }
    // One frame; returns 1.
    int Frame();

    void DeleteDevice();
    void DeleteInput();
    VertexBufferHandle* GetWorldQuadVB(VertexBufferHandle* out);
    VertexBufferHandle* GetScreenQuadVB(VertexBufferHandle* out);
    const String& GetWorkDir() const { return m_workDir; }
    // The quad batcher, drawing through this frame's dynamic buffers.
    QuadBatch* Quads() const;
    // The font table and the text operations.
    TextService* Text() const;
    LensFlares* Flares() const;
    // The quad batch's world-space side, for the particle systems.
    WorldQuadBatch* ParticleQuads() const;
    FrameTimer* GetTimer() { return &m_timer; }

    // Crash and assertion reports; the filter returns 0 (continue search).
    static long __stdcall ExceptionFilter(_EXCEPTION_POINTERS* info);
    // Releases input, sound and device (on the main thread only), logs, and
    // ends the process through the run time's assertion report.
    void ReportAssertion(const String& file, const String& expression);
    // Off the main thread, while the Application has its own window: keeps the
    // report for the main thread, wakes it and returns true (the caller
    // goes on, as the input thread ends itself). false when the report
    // must run here.
    bool HandOverReport(const String& file, const String& expression);
    // On the main thread: runs the report that waits, if any.
    void RunWaitingReport();
    bool OnMainThread() const;
    // The program is quitting: the input module's worker stops before the
    // window goes (the quit event and WM_CLOSE call it first).
    void TellInputQuitting();
    void StopSound();
    // The system information block; false when the processor lacks MMX.
    bool LogSystemInfo();

    // false only when the sound library has the wrong version.
    bool InitSound();
    bool SetVideoMode(HWND__* window, int width, int height, int fullScreen, int refresh);
    void SetCodepage();
    const CodePageInfo& GetCodePage() const { return m_codePage; }

    // Writes one line to the log; dropped once the log is closed. Safe from
    // any thread.
    void Log(const char* text);
    void Logf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Ends a start-up phase. With "-timing" on the command line it logs
    // "Start-up: PHASE N ms (at T ms)", N the milliseconds since the previous
    // phase ended (or since the log opened), T the milliseconds since process
    // start; without it, nothing. The start-up benchmark reads these lines.
    void LogStartupPhase(const char* phase);
    // Milliseconds since the process was created (0 when unknown).
    static uint64_t MillisecondsSinceStart();
    // The LogCallbacks of the render device and the input module: one line
    // "d3d: " or "input: " + text, from any thread; once the Application is
    // destroyed they write nothing (the input thread may outlive it).
    static void DeviceLogCallback(const String& text);
    static void InputLogCallback(const String& text);

    // Read-only state for the game and for tests.
    RenderDevice* Device() const { return m_device; }
    InputModule* Input() const { return m_input; }
    LogFile* GetLog() const { return m_log; }
    EventListener* Focus() const { return m_focus; }
    bool IsActive() const { return m_active != 0; }
    int PendingEvents() const;
    bool ScreenshotPending() const { return m_screenshotPending != 0; }
    void AllowConsole(bool allowed) { m_consoleAllowed = allowed ? 1 : 0; }
    int MouseX() const { return m_mouseX; }
    int MouseY() const { return m_mouseY; }
    const String& CommandLine() const { return m_commandLine; }

protected:
    void RestoreRequestedMode();
    // The window station's hooks: the ring, the device's screen mapping and
    // the cancelling of queued events that name windows leaving the tree.
    void StationPost(int type, intptr_t p1, intptr_t p2, intptr_t p3) override { PostEvent(type, p1, p2, p3); }
    void StationScreenToVirtual(float* x, float* y) override;
    void StationCancelEvents(const Wnd* root) override;

    RenderDevice* m_device;
    LogFile* m_log;
    String m_configPath;
    uint32_t m_windowStyle;
    WinRect m_windowRect, m_clientRect;
    // The windowed mode asked for at start-up, saved again at shutdown when
    // the window came out smaller (a screen too small): a clipped size is not
    // a display mode, and the next start's mode check would refuse it.
    int m_requestedWidth = 0, m_requestedHeight = 0;
    const char* m_title;
    String m_workDir;
    String m_exePath;
    FrameTimer m_timer;
    int m_screenshotPending;
    Event* m_events;  // EVENT_RING_SIZE records on the heap
    int m_eventWrite;
    int m_eventRead;
    EventListener* m_focus;
    int m_mouseX, m_mouseY;
    VertexBufferHandle m_worldQuadVB[DYNAMIC_VB_COUNT];
    VertexBufferHandle m_screenQuadVB[DYNAMIC_VB_COUNT];
    App2D* m_2d;  // quad batch state, font table, flares, console view
    CodePageInfo m_codePage;
    String m_commandLine;
    uint8_t m_consoleAllowed;
    InputModule* m_input;
    int m_active;
    int m_buttonMask;
    uint8_t m_exitLoop;

private:
    void Append(const Event& e);
    float NowSeconds();
    bool CreateMainWindow(HINSTANCE__* instance, HICON__* icon);
    void ReadWindowRects();
    bool CreateInput();
    void SetInputActive(int active);
    void CreateDynamicBuffers();
    void ReleaseDynamicBuffers();
    void Bind2D();
    void Unbind2D();
    void RunBenchmarkCommand();
    static void BenchmarkLine(const char* text, void* context);
    void FailOnInit();
    void SwitchFocus();
    void ReleaseCritical();
    void CommandVideoMode(const CommandArgs& args);
    void ReportPack();

    bool StartFails(const String& what);

    uint32_t m_mainThread;
    bool m_filterInstalled;
    String m_startFailure;
    // The report handed over by another thread (under its own lock).
    bool m_reportWaits = false;
    String m_waitingFile, m_waitingExpression;
    uint64_t m_phaseStartMs = 0;
    bool m_timingLog = false;
    // 1 + the scan code of the back-quote key while it is down (set by its
    // key-down, cleared by its key-up or a change of activation), else 0: a
    // further key-down of that key is an auto-repeat.
    int m_consoleKeyHeld = 0;
};

// Posted to the main window to run a report that another thread handed
// over; both parameters are 0 and mean nothing.
const unsigned REPORT_WAKE_MESSAGE = 0x8000 + 0x301;  // WM_APP + 0x301

// The one Application; set by its constructor, cleared by its destructor.
extern Application* appPtr;
// How many SetVideoMode calls are in progress.
extern int videoModeDepth;
// Set once WM_QUIT has been taken from the message queue; never cleared.
extern uint8_t quitReceived;

// The processor clock in MHz measured over ms milliseconds; 0 when the
// time-stamp counter or the performance counter is missing or no time passed.
uint64_t MeasureCpuClock(unsigned ms);
// The decimal text of value.
String UInt64ToString(uint64_t value);
