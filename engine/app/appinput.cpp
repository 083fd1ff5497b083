// The Application's use of the input module: creation, release, activation
// and the translation of its state into events once per pass.
#include "application.h"

#include <new>

#include "console.h"
#include "enginecore.h"
#include "inputmodule.h"

namespace {

// Keeps the input module's lifetime and, on each pass of Run, turns what the module gathered into
// ring events before the ring is drained. All methods but CreateInput accept a null m_input, so a
// host window that runs without the module goes through the same loop. Buffered keys keep the
// module's own times, while mouse and wheel changes are stamped when they are posted.
const int WHEEL_STEP = 120;

int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

}  // namespace

bool Application::CreateInput()
{
    m_input = CreateInputModule();
    if (!m_input) {
        Log("input: cannot allocate the input module");
        return false;
    }
    m_input->Init(&engineCore, InputLogCallback);
    return true;
}

void Application::DeleteInput()
{
    if (!m_input)
        return;
    InputModule* input = m_input;
    m_input = nullptr;
    // The console only borrows the module, so it must let go before Release; a different module
    // set there meanwhile stays.
    if (engineCore.consolePtr && engineCore.consolePtr->GetInputModule() == input)
        engineCore.consolePtr->SetInputModule(nullptr);
    input->Release();
}

void Application::TellInputQuitting()
{
    if (m_input)
        m_input->Quit();
}

void Application::SetInputActive(int active)
{
    if (m_input)
        m_input->SetActive(active);
}

int Application::PollInput()
{
    if (!m_input)
        return 1;
    m_input->Update();

    KeyChar key = 0;
    uint8_t scan = 0, pressed = 0;
    float time = 0.0f;
    while (m_input->GetKeyEvent(&key, &scan, &pressed, &time, true)) {
        Event e = {time, pressed ? EVENT_KEY_DOWN : EVENT_KEY_UP, PackKey(key, scan), 0, 0, 0};
        Append(e);
    }

    int dx = m_input->GetMouseDX(), dy = m_input->GetMouseDY();
    if (dx || dy) {
        m_mouseX += dx;
        m_mouseY += dy;
        Viewport viewport = {};
        if (m_device)
            m_device->GetViewport(&viewport);
        m_mouseX = Clamp(m_mouseX, (int)viewport.x, (int)(viewport.x + viewport.width));
        m_mouseY = Clamp(m_mouseY, (int)viewport.y, (int)(viewport.y + viewport.height));
        // The position is clamped but the deltas are raw, so a push against the edge still reports
        // motion.
        PostEvent(EVENT_MOUSE_MOVE, PackPair(m_mouseX, m_mouseY), PackPair(dx, dy));
    }

    int mask = 0;
    for (int i = 0; i < 3; ++i) {
        int down = m_input->GetMouseButton(i) ? 1 : 0;
        mask |= down << i;
        // Only changes are posted: with an old mask of 1 and buttons 0 and 1 down, only button 1
        // sends an event.
        if (down != ((m_buttonMask >> i) & 1))
            PostEvent(EVENT_MOUSE_BUTTON0 + i, PackPair(m_mouseX, m_mouseY), down);
    }
    m_buttonMask = mask;

    int wheel = m_input->GetMouseWheel();
    // A wheel value of 240 is posted as 2 steps, and -120 as -1.
    if (wheel)
        PostEvent(EVENT_MOUSE_WHEEL, PackPair(m_mouseX, m_mouseY), PackPair(wheel / WHEEL_STEP, 0));
    return 1;
}
