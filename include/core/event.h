// The Application's event record, passed by pointer to every EventListener
// and copied by value into the Application's ring.
//
// time: seconds (frame clock x 0.001) for events the Application makes, the
// input module's time stamp in milliseconds for key events. The parameters
// are pointer-sized so that a listener or window pointer fits on 64-bit;
// unused ones are 0. Key events: p1 bits 0-15 the KeyChar (low byte the
// character or special-key id, high byte the modifier flags), bits 24-31 the
// DirectInput scan code.
#pragma once

#include <stdint.h>

enum EventType
{
    EVENT_QUIT = 1,
    EVENT_ACTIVATE = 2,
    EVENT_VIDEO_MODE = 3,
    EVENT_FOCUS_LOST = 4,
    EVENT_FOCUS_GAINED = 5,
    EVENT_KEY_DOWN = 6,
    EVENT_KEY_UP = 7,
    EVENT_MOUSE_MOVE = 8,
    EVENT_MOUSE_BUTTON0 = 9,
    EVENT_MOUSE_BUTTON1 = 10,
    EVENT_MOUSE_BUTTON2 = 11,
    EVENT_MOUSE_WHEEL = 12,
    EVENT_MODAL_END = 13,
    EVENT_NOTIFY = 14,
    EVENT_MODAL_ENDED = 15,
    EVENT_USER = 0x10000,
};

struct Event
{
    float time;
    int type;
    intptr_t p1;
    intptr_t p2;
    intptr_t p3;
    intptr_t p4;
};

// Receives events; nonzero means consumed.
class EventListener
{
public:
    virtual int OnEvent(const Event* e) = 0;

protected:
    ~EventListener() {}
};
