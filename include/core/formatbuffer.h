// The engine's one printf formatter: a result of any length, formatted in a
// 4096-byte buffer inside the object or, when longer, in a CoreServices
// buffer of its exact size. String::format, StreamPrintf, LogLine and the
// render device's log lines are built on it.
#pragma once

#include <stdarg.h>

class FormatBuffer
{
public:
    FormatBuffer() : m_heap(nullptr), m_length(-1) { m_local[0] = 0; }
    ~FormatBuffer();
    // False on a format error or when the heap buffer cannot be had; the
    // text is then "" (Length 0). A second call replaces the first result.
    bool Format(const char* fmt, va_list args) __attribute__((format(printf, 2, 0)));
    // Never null.
    const char* Text() const { return m_heap ? m_heap : m_local; }
    unsigned Length() const { return m_length < 0 ? 0u : (unsigned)m_length; }

private:
    FormatBuffer(const FormatBuffer&) = delete;
    FormatBuffer& operator=(const FormatBuffer&) = delete;

    char m_local[4096];
    char* m_heap;
    int m_length;
};
