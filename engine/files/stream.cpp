// Formatted writing into any Stream.
#include "filestreamQMK.h"

#include <stdio.h>

#include "coreservices.h"
#include "formatbuffer.h"

FormatBuffer::~FormatBuffer()
{
    coreServices->Free(m_heap);
}

bool FormatBuffer::Format(const char* fmt, va_list args)
{
    va_list copy;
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
        return false;
    }
    vsnprintf(m_heap, (size_t)needed + 1, fmt, copy);
    va_end(copy);
    m_length = needed;
    return true;
}

bool StreamPrintf(Stream& stream, const char* fmt, ...)
{
    FormatBuffer text;
    va_list args;
    va_start(args, fmt);
    bool formatted = text.Format(fmt, args);
    va_end(args);
    if (!formatted)
        return false;
    return stream.Write(text.Text(), text.Length()) == text.Length();
}
