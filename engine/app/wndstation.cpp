/*
 * Hands events of type EVENT_USER and above to OnMessage and answers 0 to the rest.
 */
#include "wndstation.h"

bool WndStation::Create(const char* resourcePath, const char* schemaPath)
{
    m_created = true;
    return true;
}

int WndStation::HandleEvent(const Event* e)
{
    if (e->type >= EVENT_USER)
        return OnMessage(e);
    return 0;
}
