// The Game tests' look at what an Application posted: every queued event,
// taken off the queue in posting order.
#pragma once

#include <vector>

#include "application.h"

inline std::vector<Event> TakeQueuedEvents(Application& app)
{
    std::vector<Event> out;
    Event e;
    while (app.TakeEvent(&e))
        out.push_back(e);
    return out;
}
