// The engine's printf formatter.
#include "formatbuffer.h"

#include <stdio.h>

#include "coreservices.h"

FormatBuffer::~FormatBuffer() { coreServices->Free(m_heap); }

// Tries m_local first and turns to the heap only when the text and its zero do not fit. On failure
// m_local is empty and m_length stays -1.
bool FormatBuffer::Format(const char* fmt, va_list args)
{
    coreServices->Free(m_heap);
    m_heap = nullptr;
    m_length = -1;
    va_list copy;
    // The first vsnprintf uses up args, so a second pass over the arguments needs this copy.
    va_copy(copy, args);
    int needed = vsnprintf(m_local, sizeof m_local, fmt, args);
    if (needed < 0)
        needed = _vscprintf(fmt, copy);
    if (needed < 0) {
        va_end(copy);
        m_local[0] = 0;
        return false;
    }
    if ((unsigned)needed < sizeof m_local) {
        va_end(copy);
        m_length = needed;
        return true;
    }
    m_heap = (char*)coreServices->Alloc((unsigned)needed + 1);
    if (!m_heap) {
        va_end(copy);
        m_local[0] = 0;
        return false;
    }
    vsnprintf(m_heap, (size_t)needed + 1, fmt, copy);
    va_end(copy);
    m_length = needed;
    return true;
}
