// Shared by the native fuzz targets of the game world: a memory stream,
// parsing, and the silent log.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "filestreamQMK.h"
#include "gamelog.h"
#include "xml.h"

class BytesStream : public Stream
{
public:
    BytesStream() {}
    BytesStream(const uint8_t* data, size_t size) : m_text((const char*)data, size) {}
    Stream* Clone() override { return nullptr; }
    unsigned Read(void* dst, unsigned count) override
    {
        size_t left = m_text.size() - m_pos;
        unsigned n = left < count ? (unsigned)left : count;
        memcpy(dst, m_text.data() + m_pos, n);
        m_pos += n;
        return n;
    }
    unsigned Peek(void* dst, unsigned count) override
    {
        size_t pos = m_pos;
        unsigned n = Read(dst, count);
        m_pos = pos;
        return n;
    }
    unsigned Write(const void* src, unsigned count) override
    {
        m_text.append((const char*)src, count);
        return count;
    }
    bool IsEOF() override { return m_pos == m_text.size(); }
    bool IsError() override { return false; }
    bool Flush() override { return true; }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
    size_t m_pos = 0;
};

inline void SilentLog(const char*) {}

inline void Require(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "fuzz check failed: %s\n", what);
        abort();
    }
}
