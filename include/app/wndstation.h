// The window station: the root of the GUI window tree, which receives every
// event the Application does not take itself.
//
// This is the minimal form the Application derives from until the GUI module
// exists: it owns no windows, Create and Destroy only record their state, and
// HandleEvent passes user events (type EVENT_USER and above) to OnMessage and
// consumes nothing else. Main thread only.
#pragma once

#include "event.h"

class WndStation
{
public:
    WndStation() : m_created(false) {}
    virtual ~WndStation() {}
    WndStation(const WndStation&) = delete;
    WndStation& operator=(const WndStation&) = delete;

    // Loads the skin, cursors and strings named by the two paths; the minimal
    // station has none to load and returns true.
    bool Create(const char* resourcePath, const char* schemaPath);
    // Releases what Create loaded; safe when Create never ran.
    void Destroy() { m_created = false; }
    bool IsCreated() const { return m_created; }

    // Routes one event; nonzero when something consumed it.
    int HandleEvent(const Event* e);
    // The owner's handler of user events (the game's messages).
    virtual int OnMessage(const Event* e) = 0;

private:
    bool m_created;
};
