// The window, the window procedure, the event ring and the main loop.
#include "application.h"

#include <windows.h>

#include "appprivate.h"
#include "appseams.h"
#include "console.h"
#include "enginecore.h"
#include "inputmodule.h"

// Creates the main window, answers its messages and runs the loop that turns messages and polled
// input into events and frames. Each pass of Run pumps messages, lets PollInput fill the ring,
// drains the ring through OnEvent and then draws if m_active is set. Activation skips the ring and
// goes from WndProc straight to OnEvent. Key events that OnEvent does not use itself go first to
// the listener in m_focus, then to the window station. WM_QUIT ends the loop through quitReceived.
uint8_t quitReceived = 0;

namespace {

const char* const WINDOW_CLASS = "Game";
// WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
// WS_MINIMIZEBOX: a framed window that cannot be maximised.
const DWORD WINDOW_STYLE = 0x90CE0000u;
const int KEY_ID_F12 = 20;
const int KEY_BACKQUOTE = 0x60;

}  // namespace

bool Application::CreateMainWindow(HINSTANCE__* instance, HICON__* icon)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = (WNDPROC)WndProc;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.lpszClassName = WINDOW_CLASS;
    // A class left registered by an earlier call is reused rather than treated as a failure.
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        Logf("Cannot register the window class %s (RegisterClass error %lu)", WINDOW_CLASS, GetLastError());
        return false;
    }
    // The configured size is meant for the client area. AdjustWindowRect grows the rectangle by
    // the frame, which can make left and top negative, so the window size is taken from the
    // differences.
    RECT rect = {0, 0, engineCore.vidWidth.GetInt(), engineCore.vidHeight.GetInt()};
    AdjustWindowRect(&rect, WINDOW_STYLE, FALSE);
    HWND window = CreateWindowExA(0, WINDOW_CLASS, m_title, WINDOW_STYLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
    if (!window) {
        Logf("Cannot create the window (CreateWindowEx error %lu)", GetLastError());
        return false;
    }
    engineCore.m_mainWnd = window;
    ShowCursor(FALSE);
    return true;
}

void Application::ReadWindowRects()
{
    HWND window = engineCore.m_mainWnd;
    m_windowStyle = (uint32_t)GetWindowLongA(window, GWL_STYLE);
    GetWindowRect(window, (RECT*)&m_windowRect);
    // A client rectangle starts at 0,0, so its right and bottom are the client width and height;
    // Init relies on this.
    GetClientRect(window, (RECT*)&m_clientRect);
}

intptr_t __stdcall Application::WndProc(HWND__* window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_CLOSE:
        // The input worker hears of the quit before the window goes: a
        // set-up step of its that then fails on the window is no report.
        if (appPtr)
            appPtr->TellInputQuitting();
        // DestroyWindow sends WM_DESTROY, which posts the WM_QUIT that PumpMessages waits for.
        DestroyWindow(window);
        return 0;
    case WM_ACTIVATEAPP:
        if (appPtr) {
            // Handled at once, so m_active is already right when the same pass of Run decides
            // whether to draw.
            Event e = {appPtr->NowSeconds(), EVENT_ACTIVATE, (intptr_t)wParam, 0, 0, 0};
            appPtr->OnEvent(&e);
        }
        return 0;
    case WM_SETCURSOR: SetCursor(nullptr); return 1;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of wParam itself, so they are masked off before the
        // comparison.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER)
            return 0;
        break;
    case WM_POWERBROADCAST: return BROADCAST_QUERY_DENY;
    case REPORT_WAKE_MESSAGE:
        // Another thread's report waits in the Application; the message's
        // parameters mean nothing (any process may post it).
        if (appPtr)
            appPtr->RunWaitingReport();
        return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

float Application::NowSeconds() { return (float)m_timer.Now() * 0.001f; }

void Application::Append(const Event& e)
{
    int next = m_eventWrite + 1;
    if (next == EVENT_RING_SIZE)
        next = 0;
    // One slot stays empty so that equal indices can only mean an empty ring. When the ring is
    // full the new event is dropped and the older ones are kept.
    if (next == m_eventRead || !m_events)
        return;
    m_events[m_eventWrite] = e;
    m_eventWrite = next;
}

void Application::PostEvent(int type, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4)
{
    Event e = {NowSeconds(), type, p1, p2, p3, p4};
    Append(e);
}

void Application::PostEventRecord(const Event* e) { Append(*e); }

bool Application::TakeEvent(Event* out)
{
    if (m_eventRead == m_eventWrite)
        return false;
    *out = m_events[m_eventRead];
    // The event is copied out and its slot given up before the caller handles it, so a handler may
    // post further events.
    m_eventRead = m_eventRead + 1 == EVENT_RING_SIZE ? 0 : m_eventRead + 1;
    return true;
}

// A cancelled entry stays in its place as type 0, which nothing handles.
void Application::StationCancelEvents(const Wnd* root)
{
    if (!m_events)
        return;
    // Walks only the waiting entries, wrapping as the read index does. Cancelled ones keep their
    // slot and still count in PendingEvents.
    for (int i = m_eventRead; i != m_eventWrite; i = i + 1 == EVENT_RING_SIZE ? 0 : i + 1) {
        if (WndStation::EventNamesSubtree(m_events[i], root)) {
            float time = m_events[i].time;
            m_events[i] = Event{time, 0, 0, 0, 0, 0};
        }
    }
}

void Application::StationScreenToVirtual(float* x, float* y)
{
    if (m_device)
        m_device->ScreenToVirtual(x, y);
}

int Application::PendingEvents() const
{
    // After a wrap the difference is negative: write 3 and read EVENT_RING_SIZE - 2 give 5 -
    // EVENT_RING_SIZE, corrected to 5.
    int n = m_eventWrite - m_eventRead;
    return n < 0 ? n + EVENT_RING_SIZE : n;
}

bool Application::PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // PeekMessage has removed WM_QUIT from the queue, so the flag remembers it and later
            // calls also return false.
            quitReceived = 1;
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return !quitReceived;
}

int Application::Run()
{
    while (!m_exitLoop) {
        if (!PumpMessages())
            return 1;
        PollInput();
        if (m_active)
            OnPollInput();
        Event e;
        // Drains until the ring is empty, so events posted by a handler are still handled in this
        // pass, before the frame.
        while (TakeEvent(&e))
            OnEvent(&e);
        if (m_active)
            Frame();
    }
    return 1;
}

int Application::Frame()
{
    m_timer.Update();
    m_device->ResetStats();
    Console* console = engineCore.consolePtr;
    int state = console ? console->State() : Console::STATE_DISABLED;
    // The game's Update stands still while the console is open; sound and rendering go on.
    if (state == Console::STATE_DISABLED || state == Console::STATE_CLOSED)
        Update();
    GetSoundApi()->Update();
    if (m_device->CheckDevice() && m_device->BeginScene()) {
        Render();
        if (console)
            console->Draw();
        m_device->EndScene();
        // The request set by F12 is served after EndScene, when the picture including the console
        // is complete, and before Present hands it on.
        if (m_screenshotPending) {
            m_screenshotPending = 0;
            m_device->SaveScreenshot();
            if (console)
                console->Print("Screen shot saved\n");
            Log("Screen shot");
        }
        m_device->Present();
        Sleep(1);
    }
    return 1;
}

void Application::SwitchFocus()
{
    Console* console = engineCore.consolePtr;
    if (!console)
        return;
    EventListener* self = static_cast<EventListener*>(this);
    int state = console->State();
    bool open = state != Console::STATE_DISABLED && state != Console::STATE_CLOSED;
    // The console's state is only read here: an open console gives the focus back to the
    // Application, a closed one receives it.
    EventListener* newFocus = open ? self : static_cast<EventListener*>(console);
    EventListener* oldFocus = m_focus;
    if (oldFocus) {
        Event lost = {0.0f, EVENT_FOCUS_LOST, (intptr_t)newFocus, 0, 0, 0};
        oldFocus->OnEvent(&lost);
    }
    // The old listener hears of the loss before m_focus changes and the new one of the gain after
    // it; each event carries the other listener in p1.
    m_focus = newFocus;
    Event gained = {0.0f, EVENT_FOCUS_GAINED, (intptr_t)oldFocus, 0, 0, 0};
    newFocus->OnEvent(&gained);
}

int Application::OnEvent(const Event* e)
{
    switch (e->type) {
    case EVENT_QUIT:
        TellInputQuitting();
        PostMessageA(engineCore.m_mainWnd, WM_CLOSE, 0, 0);
        // Stops further frames while the posted WM_CLOSE is still waiting in the queue.
        m_active = 0;
        return 1;
    case EVENT_ACTIVATE:
        m_active = (int)e->p1;
        // The release of a key held during a switch may never arrive; a stale value would make the
        // next press look like an auto-repeat.
        m_consoleKeyHeld = 0;
        SetInputActive((int)e->p1);
        if (m_device)
            m_device->SetActive(e->p1 != 0);
        m_timer.OnActivate(e->p1 != 0);
        return 1;
    case EVENT_KEY_DOWN:
        if (EventKeyLow(e) == KEY_ID_F12) {
            m_screenshotPending = 1;
            return 1;
        }
        if (EventKeyLow(e) == KEY_BACKQUOTE) {
            // An auto-repeat of a held back-quote toggles nothing: a frame
            // that stalls while the key is down (the first one that draws
            // the console) would otherwise close the console it just opened.
            if (m_consoleAllowed && m_consoleKeyHeld != EventScanCode(e) + 1)
                SwitchFocus();
            // Stored as scan code plus one, so that 0 can mean no key held: scan code 41 is kept
            // as 42.
            m_consoleKeyHeld = EventScanCode(e) + 1;
            return 1;
        }
        break;
    case EVENT_KEY_UP:
        if (EventScanCode(e) + 1 == m_consoleKeyHeld)
            m_consoleKeyHeld = 0;
        break;
    default: break;
    }
    // The Application is skipped when it holds the focus itself, since calling its OnEvent from
    // here would recurse without end. A non-zero result from the listener consumes the key;
    // otherwise the window station gets it.
    if ((e->type == EVENT_KEY_DOWN || e->type == EVENT_KEY_UP) && m_focus &&
        m_focus != static_cast<EventListener*>(this)) {
        int result = m_focus->OnEvent(e);
        if (result)
            return result;
    }
    return WndStation::HandleEvent(e);
}
