// Crash and assertion reports: release what would leave the machine in a bad
// state (input devices, sound output, display device), then write the report
// to the log.
#include "application.h"

#include <windows.h>

#include <assert.h>
#include <inttypes.h>

#include <mutex>

#include "appprivate.h"
#include "appseams.h"
#include "enginecore.h"
#include "logfile.h"

namespace {

struct ExceptionName
{
    const char* name;
    DWORD code;
};

const ExceptionName EXCEPTION_NAMES[] = {
    {"ACCESS_VIOLATION", 0xC0000005},      {"ARRAY_BOUNDS_EXCEEDED", 0xC000008C},
    {"DATATYPE_MISALIGNMENT", 0x80000002}, {"FLT_DENORMAL_OPERAND", 0xC000008D},
    {"FLT_DIVIDE_BY_ZERO", 0xC000008E},    {"FLT_INEXACT_RESULT", 0xC000008F},
    {"FLT_INVALID_OPERATION", 0xC0000090}, {"FLT_OVERFLOW", 0xC0000091},
    {"FLT_STACK_CHECK", 0xC0000092},       {"FLT_UNDERFLOW", 0xC0000093},
    {"ILLEGAL_INSTRUCTION", 0xC000001D},   {"IN_PAGE_ERROR", 0xC0000006},
    {"INT_DIVIDE_BY_ZERO", 0xC0000094},    {"INT_OVERFLOW", 0xC0000095},
    {"INVALID_DISPOSITION", 0xC0000026},   {"NONCONTINUABLE_EXCEPTION", 0xC0000025},
    {"PRIV_INSTRUCTION", 0xC0000096},      {"SINGLE_STEP", 0x80000004},
    {"STACK_OVERFLOW", 0xC00000FD},
};
static_assert(sizeof(EXCEPTION_NAMES) / sizeof(EXCEPTION_NAMES[0]) == 19, "19 named exception codes");

const char* ExceptionCodeName(DWORD code)
{
    for (const ExceptionName& entry : EXCEPTION_NAMES)
        if (entry.code == code)
            return entry.name;
    return "UNKNOWN";
}

// Guards the report that another thread hands to the main thread.
std::mutex waitingReportLock;

void RunTimeAssertReport(const char* expression, const char* file, unsigned line) { _assert(expression, file, line); }

AssertReportFunction assertReport = RunTimeAssertReport;

}  // namespace

void SetAssertReportFunction(AssertReportFunction function)
{
    assertReport = function ? function : RunTimeAssertReport;
}

bool Application::OnMainThread() const { return GetCurrentThreadId() == m_mainThread; }

// Input, sound and the device are the main thread's: only there are they
// released. A report on another thread would pull them from under the main
// thread (which may be using them that moment), and the input module's
// release would wait for its very worker; they go with the process.
void Application::ReleaseCritical()
{
    if (!OnMainThread())
        return;
    DeleteInput();
    StopSound();
    DeleteDevice();
}

long __stdcall Application::ExceptionFilter(_EXCEPTION_POINTERS* info)
{
    // As in the assertion hook: the report runs without the log lock.
    AppReportPin pin;
    Application* app = pin.Get();
    if (!app)
        return EXCEPTION_CONTINUE_SEARCH;
    app->Log("exception occured, releasing critical stuff...");
    app->ReleaseCritical();
    app->Log("exception dump");
    const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
    app->Log((String("Exception code: ") + ExceptionCodeName(record ? record->ExceptionCode : 0)).text());
    // The whole 64-bit address, lower-case, no padding.
    app->Logf("Exception address: 0x%" PRIx64, (uint64_t)(uintptr_t)(record ? record->ExceptionAddress : nullptr));
    return EXCEPTION_CONTINUE_SEARCH;
}

void Application::ReportAssertion(const String& file, const String& expression)
{
    ReleaseCritical();
    Log(("Assertion failed at " + file + "\nexpression " + expression).text());
    assertReport(expression.text(), file.text(), 0);
    // The run time's report may return (a debugger's "ignore"): the code after
    // a failed engine assertion is not meant to run, so the process ends here.
    TerminateProcess(GetCurrentProcess(), 3);
}

bool Application::HandOverReport(const String& file, const String& expression)
{
    // Only a window of the Application's own class runs the waiting report
    // (an external host window would drop the message).
    HWND window = engineCore.m_mainWnd;
    if (GetCurrentThreadId() == m_mainThread || !window ||
        GetWindowLongPtrA(window, GWLP_WNDPROC) != (LONG_PTR)WndProc)
        return false;
    {
        std::lock_guard<std::mutex> hold(waitingReportLock);
        if (!m_reportWaits) {
            m_reportWaits = true;
            m_waitingFile = file;
            m_waitingExpression = expression;
        }
    }
    if (PostMessageA(window, REPORT_WAKE_MESSAGE, 0, 0))
        return true;
    Logf("cannot hand the report over to the main window (PostMessage error %lu)", GetLastError());
    std::lock_guard<std::mutex> hold(waitingReportLock);
    m_reportWaits = false;
    return false;
}

void Application::RunWaitingReport()
{
    String file, expression;
    {
        std::lock_guard<std::mutex> hold(waitingReportLock);
        if (!m_reportWaits)
            return;
        file = m_waitingFile;
        expression = m_waitingExpression;
    }
    ReportAssertion(file, expression);
}

void Application::StopSound()
{
    const SoundApi* sound = GetSoundApi();
    sound->Stop();
    sound->Free();
    Log("Sound stopped");
}
