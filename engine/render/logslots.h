// The renderer's log-once slots: each names one message that the device
// writes at most once in its lifetime. The device keeps one byte per slot,
// sized by LOG_SLOT_COUNT, so a new slot only needs an entry here.
#pragma once

// Slots per engine render state (one block for "push refused", one for
// "pop refused"); checked against the state count in d3d8device.h.
const int LOG_STATE_SLOTS = 27;

enum LogSlot
{
    LOG_STATE_STACK_FULL = 0,                                        // + engine state index
    LOG_STATE_STACK_EMPTY = LOG_STATE_STACK_FULL + LOG_STATE_SLOTS,  // + engine state index
    LOG_MODELVIEW_FULL = LOG_STATE_STACK_EMPTY + LOG_STATE_SLOTS,
    LOG_MODELVIEW_EMPTY,
    LOG_PROJECTION_FULL,
    LOG_PROJECTION_EMPTY,
    // New slots go above this line.
    LOG_SLOT_COUNT
};
