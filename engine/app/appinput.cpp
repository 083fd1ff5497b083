// The Application's use of the input module. The input module is not part
// of the build yet: no module is created, so no key or mouse events are made
// (as when the Application runs inside an external window).
#include "application.h"

bool Application::CreateInput()
{
    Log("input: no input module in this build");
    return false;
}

void Application::DeleteInput()
{
    m_input = nullptr;
}

void Application::SetInputActive(int active) {}

int Application::PollInput()
{
    return 1;
}
